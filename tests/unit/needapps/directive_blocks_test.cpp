// The block search of the directive scan against the plain reading of its
// rules, in both code pages, with blocks small enough to put their edges
// everywhere.
#include <string>

#include "../../fuzz/piece_rules.h"
#include "../edge_texts.h"
#include "directive_scan.h"
#include "platform.h"
#include "../posix_test_dir.h"
#include "text_window.h"

class DirectiveBlocks : public PosixTempDir {};

// Each text is written once and its expected bits are worked out once from the plain rules. Then
// it is scanned with each block size chosen for it, so a result that changes with the block size
// points to a word or character lost at a block's edge.
TEST_F(DirectiveBlocks, BlockSearchReadsAsThePlainRules)
{
    plat_code_page_info info;
    ASSERT_EQ(plat_code_page(&info), PLAT_OK);
    const std::vector<std::string> texts = edge_texts({
        "\\bibliography", "\\makeindex", "\\pdfoutput", "\\mathrm", "\\pdfpagewidth",
    });
    int mismatches = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        write_file("t.tex", text);
        const int expected =
            rules_directive_scan((const uint8_t*)text.data(), text.size(), info.lead);
        for (size_t block : edge_blocks(WINDOW_BLOCK)) {
            if (!edge_block_for(block, i))
                continue;
            plat_text_file file;
            // Opened anew for each block size, so that each scan begins at the start of the text.
            ASSERT_EQ(plat_text_open("t.tex", &file), PLAT_OK);
            const int bits = scan_directive_text(file, block);
            plat_text_close(file);
            // Counts each mismatch but prints only the first five; the check after the loops still
            // fails for the rest.
            if (bits != expected && ++mismatches <= 5)
                ADD_FAILURE() << "block " << block << ": " << bits << " instead of "
                              << expected << " for " << testing::PrintToString(text);
        }
    }
    EXPECT_EQ(mismatches, 0);
}
