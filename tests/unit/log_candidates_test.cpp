// The candidate search of the log verdict: every way this processor can run
// finds the same places, every place where a verdict text begins is among
// them, and the lines that fill real logs are not.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "log_candidates.h"
#include "text_window.h"
#include "verdict_texts.h"

namespace {

// The text with the bytes the searches may read past its end.
std::string padded(const std::string& text)
{
    return text + std::string(PAIR_DISTANCE, '\0');
}

// Offsets of every candidate in the text, found the given way.
std::vector<size_t> candidates(candidate_search how, const std::string& text)
{
    const std::string buffer = padded(text);
    const char* begin = buffer.data();
    const char* end = begin + text.size();
    std::vector<size_t> found;
    for (const char* at = next_log_candidate(how, begin, end); at != NULL;
         at = next_log_candidate(how, at + 1, end))
        found.push_back((size_t)(at - begin));
    return found;
}

std::vector<candidate_search> ways()
{
    std::vector<candidate_search> all;
    for (int how = CANDIDATE_BYTES; how <= candidate_search_best(); ++how)
        all.push_back((candidate_search)how);
    return all;
}

// Texts with the verdict texts, their first bytes and pieces of them at
// every place around the vectors' edges, among bytes of all kinds.
std::vector<std::string> mixed_texts()
{
    std::vector<std::string> texts;
    uint32_t state = 2024;
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int t = 0; t < 2000; ++t) {
        std::string text(next(100), 'x');
        while (text.size() < 200) {
            const char* verdict = VERDICT_TEXTS[next(VERDICT_COUNT)].text;
            switch (next(5)) {
            case 0: text += verdict; break;
            case 1: text.append(verdict, 1 + next((uint32_t)strlen(verdict))); break;
            case 2: text += (char)next(256); break;
            case 3: text += std::string(next(40), "?!NLCRhWoeta \x1a\x95"[next(15)]); break;
            default: text += std::string(next(33), ' '); break;
            }
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(LogCandidates, EveryWayFindsTheSamePlaces)
{
    for (const std::string& text : mixed_texts()) {
        const std::vector<size_t> expected = candidates(CANDIDATE_BYTES, text);
        for (candidate_search how : ways())
            ASSERT_EQ(candidates(how, text), expected) << "way " << how << " on "
                                                       << testing::PrintToString(text);
    }
}

TEST(LogCandidates, EveryVerdictTextAndCtrlZIsOne)
{
    std::vector<std::string> starts;
    for (const verdict_text& entry : VERDICT_TEXTS)
        starts.push_back(entry.text);
    starts.push_back(std::string(1, (char)TEXT_END_MARK));
    for (candidate_search how : ways()) {
        for (const std::string& start : starts) {
            // At every place within two vectors, and where the text is cut
            // by the end of the range.
            for (size_t at = 0; at < 70; ++at) {
                const std::string text = std::string(at, 'a') + start + std::string(70, 'a');
                const std::vector<size_t> found = candidates(how, text);
                ASSERT_EQ(found, std::vector<size_t>{at})
                    << "way " << how << ": " << testing::PrintToString(start) << " at " << at;
            }
        }
    }
}

// Lines that stand by the thousand in real logs, some close to the texts:
// none of them may make the search stop. (The few that begin like a text,
// "LaTeX Warning:", "Citation `" or "No file", do.)
TEST(LogCandidates, CommonLogLinesAreNone)
{
    static const char* const lines[] = {
        "LaTeX Font Info:    Checking defaults for OML/cmm/m/it on input line 3.\n",
        "LaTeX Font Warning: Font shape `OT1/cmr/bx/sc' undefined\n",
        "Package hyperref Warning: Token not allowed in a PDF string (Unicode):\n",
        "Package rerunfilecheck Info: File `paper.out' has not changed.\n",
        "(/usr/share/texlive/texmf-dist/tex/latex/base/article.cls\n",
        "Document Class: article 2022/07/02 v1.4n Standard LaTeX document class\n",
        "Overfull \\hbox (12.3pt too wide) in paragraph at lines 10--12\n",
        "Rerun LaTeX. References and the rest of the log.\n",
        "Here is how much of TeX's memory you used:\n",
        "\\openout1 = `paper.aux'.\n",
    };
    for (candidate_search how : ways()) {
        for (const char* line : lines)
            EXPECT_EQ(candidates(how, line), std::vector<size_t>{}) << "way " << how << ": " << line;
    }
}

}  // namespace
