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
        "LaTeX Warning: Label(s) may have changed.", "Citation(s) may have changed.",
        "Rerun to get", "has changed. Rerun.", "LaTeX Font", "No file",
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

// The requests for another run as the packages print them at the end of a
// document, and the texts that must not ask for one: a request that can
// stay for ever would make the editor's loop endless, and one printed in
// the middle of a document would beat the user's later "? e".
TEST_F(LogSearch, RerunRequestsAndTheTextsLeftOut)
{
    static const struct {
        const char* log;
        int verdict;
    } cases[] = {
        {"Package natbib Warning: Citation(s) may have changed.\n"
         "(natbib)                Rerun to get citations correct.\n", 1},
        {"Package rerunfilecheck Warning: File `paper.out' has changed.\n"
         "(rerunfilecheck)                Rerun to get outlines right\n"
         "(rerunfilecheck)                or use package `bookmark'.\n", 1},
        {"(rerunfilecheck)                Rerun to get bibliographical references right\n", 1},
        {"Package rerunfilecheck Warning: File `paper.out' has changed. Rerun.\n", 1},
        {"Package hyperref Warning: Rerun to get /PageLabels entry.\n", 1},
        {"LaTeX Warning: Label(s) may have changed. Rerun to get cross-references right.\n", 1},
        // The label row still comes first within a line.
        {"? e Rerun to get\n", 2},
        {"! Emergency stop. Citation(s) may have changed.\n", 4},
        // The earliest line decides: an edit answer before a request.
        {"! Undefined control sequence.\n? e\nPackage natbib Warning: Citation(s) may have changed.\n", 2},
        {"? e\nFile `paper.out' has changed. Rerun.\n", 2},
        {"? x\n(rerunfilecheck)                Rerun to get outlines right\n", 4},
        // Left out: they stay while a citation is undefined, or stand where
        // a table ends.
        {"LaTeX Warning: There were undefined references.\n", 0},
        {"Package longtable Warning: Table widths have changed. Rerun LaTeX.\n", 0},
        {"Package longtable Warning: Table widths have changed. Rerun LaTeX.\n? e\n", 2},
        {"Package rerunfilecheck Info: File `paper.out' has not changed.\n", 0},
        // Case counts, as for every text.
        {"rerun to get citations correct.\ncitation(s) may have changed.\n", 0},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out("t.log", std::ios::binary | std::ios::trunc);
            out << c.log;
        }
        plat_text_file file;
        ASSERT_EQ(plat_text_open("t.log", &file), PLAT_OK);
        EXPECT_EQ(search_log(file, WINDOW_BLOCK), c.verdict) << c.log;
        plat_text_close(file);
    }
}
#endif
