// The block search of the log verdict against the plain reading of its
// rules, in both code pages, with blocks small enough to put their edges
// everywhere.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <fstream>

#include "../fuzz/piece_rules.h"
#include "edge_texts.h"
#include "log_search.h"
#include "platform.h"
#include "posix_test_dir.h"
#include "text_window.h"

class LogSearch : public PosixTempDir {};

TEST_F(LogSearch, BlockSearchReadsAsThePlainRules)
{
    plat_code_page_info info;
    ASSERT_EQ(plat_code_page(&info), PLAT_OK);
    const std::vector<std::string> texts = edge_texts({
        "? e", "? x", "! Emergency stop.", "No pages of output.",
        "LaTeX Warning: Label(s) may have changed.", "LaTeX Font", "No file",
    });
    int mismatches = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        {
            std::ofstream out("t.log", std::ios::binary | std::ios::trunc);
            out.write(text.data(), (std::streamsize)text.size());
        }
        const int expected =
            rules_log_verdict((const uint8_t*)text.data(), text.size(), info.lead);
        for (size_t block : edge_blocks(WINDOW_BLOCK)) {
            if (!edge_block_for(block, i))
                continue;
            plat_text_file file;
            ASSERT_EQ(plat_text_open("t.log", &file), PLAT_OK);
            const int verdict = search_log(file, block);
            plat_text_close(file);
            if (verdict != expected && ++mismatches <= 5)
                ADD_FAILURE() << "block " << block << ": " << verdict << " instead of "
                              << expected << " for " << testing::PrintToString(text);
        }
    }
    EXPECT_EQ(mismatches, 0);
}
#endif
