/*
 * Tests the decision whether a source has to be compiled again, made by comparing its time stamp
 * with those of the files beside it. Candidate names come from cutting the source name at its last
 * dot, then at an earlier one. For each cut the output is looked for first, then the .aux and the
 * .idx if the scan bits ask for them. The first file that exists decides, and if none does the
 * source is out of date. build_source_name has to fill the record before check_freshness can use
 * it.
 */
#include <string>
#include <vector>

#include "freshness.h"
#include "needapps_codes.h"
#include "../posix_test_dir.h"
#include "source_name.h"

class Freshness : public PosixTempDir {};

struct dated_file {
    const char* name;
    // Seconds, to be read against the 1000 of the source: 999 is older, and 1000 still counts as
    // up to date.
    time_t mtime;
};

// The source is always dated 1000; the other files are older or younger.
TEST_F(Freshness, FirstCandidateThatExistsDecides)
{
    const struct {
        const char* what;
        const char* source;
        // Bits from the directive scan. NEED_PDF makes the .pdf the output instead of the .dvi, so
        // a younger .dvi alone does not help.
        int scan;
        std::vector<dated_file> files;
        int expected;
    } cases[] = {
        {"output younger", "paper.tex", 0, {{"paper.dvi", 2000}}, 0},
        {"output of the same second", "paper.tex", 0, {{"paper.dvi", 1000}}, 0},
        {"output older", "paper.tex", 0, {{"paper.dvi", 999}}, OUT_OF_DATE},
        {"nothing beside the source", "paper.tex", 7, {}, OUT_OF_DATE},
        {"pdf asked for, only a dvi", "paper.tex", NEED_PDF, {{"paper.dvi", 2000}}, OUT_OF_DATE},
        {"pdf asked for, pdf younger", "paper.tex", NEED_PDF,
         {{"paper.dvi", 500}, {"paper.pdf", 2000}}, 0},
        {"output older, aux younger", "paper.tex", NEED_BIBLIOGRAPHY,
         {{"paper.dvi", 500}, {"paper.aux", 2000}}, OUT_OF_DATE},
        {"no output, aux younger", "paper.tex", NEED_BIBLIOGRAPHY, {{"paper.aux", 2000}}, 0},
        {"aux not looked at without bibliography", "paper.tex", NEED_INDEX,
         {{"paper.aux", 2000}}, OUT_OF_DATE},
        {"no output, idx younger", "paper.tex", NEED_INDEX, {{"paper.idx", 2000}}, 0},
        {"aux comes before idx", "paper.tex", NEED_BIBLIOGRAPHY | NEED_INDEX,
         {{"paper.aux", 500}, {"paper.idx", 2000}}, OUT_OF_DATE},
        {"second cut when the first finds nothing", "paper.final.tex", 0,
         {{"paper.dvi", 2000}}, 0},
        {"first cut decides before the second", "paper.final.tex", 0,
         {{"paper.final.dvi", 500}, {"paper.dvi", 2000}}, OUT_OF_DATE},
        {"companions of the first cut before the second cut", "paper.final.tex",
         NEED_BIBLIOGRAPHY, {{"paper.final.aux", 2000}, {"paper.dvi", 500}}, 0},
        {"files in a folder", "doc/paper.tex", 0, {{"doc/paper.dvi", 2000}}, 0},
    };
    // For "paper.final.tex" the names beginning with "paper.final" are all tried before those
    // beginning with "paper". An old "paper.final.dvi" therefore beats a young "paper.dvi".
    for (const auto& c : cases) {
        std::filesystem::remove_all("doc");
        // A file left over from an earlier case could decide this one. A new case that uses
        // another name needs that name here too; removing a file that does not exist is no error.
        for (const char* stale : {"paper.tex", "paper.final.tex", "paper.dvi", "paper.pdf",
                                  "paper.aux", "paper.idx", "paper.final.dvi",
                                  "paper.final.aux"})
            std::filesystem::remove(stale);
        write_file(c.source, "");
        // Set after writing, since writing gives the file the current time.
        set_mtime(c.source, 1000);
        for (const dated_file& f : c.files) {
            write_file(f.name, "");
            set_mtime(f.name, f.mtime);
        }
        source_name record;
        ASSERT_TRUE(build_source_name(&record, c.source)) << c.what;
        EXPECT_EQ(check_freshness(&record, c.scan), c.expected) << c.what;
    }
}

TEST_F(Freshness, SourceWithoutTimeStampIsReportedInAMessageBox)
{
    source_name record;
    // The record is built from the name alone, so this succeeds although "gone.tex" was never
    // written.
    ASSERT_TRUE(build_source_name(&record, "gone.tex"));
    write_file("gone.dvi", "");
    // Capturing has to begin before the call, or the message would go to the real stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_freshness(&record, NEED_PDF), NEEDAPPS_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to get time stamp.\n");
}

// A candidate too long for a path text counts as missing; it is never cut
// short into the name of another file.
TEST_F(Freshness, CandidateTooLongForAPathCountsAsMissing)
{
    // 202 characters with both slashes; the 57 of the base bring the source name to 259. Cutting
    // off ".x" and adding ".dvi" gives 261, which is too long.
    const std::string folder = std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
    const struct {
        const char* what;
        std::string base;   // 57 characters: the source name has 259
        int expected;
    } cases[] = {
        {"single dot", "a" + std::string(54, 'f') + ".x", OUT_OF_DATE},
        {"the first cut still fits", "a." + std::string(53, 'f') + ".x", 0},
    };
    for (const auto& c : cases) {
        const std::string source = folder + c.base;
        ASSERT_EQ(source.size(), 259u);
        write_file(source, "");
        set_mtime(source, 1000);
        // What the last cut with ".dvi" would give if cut to 259 characters.
        const std::string shortened = source.substr(0, 257) + ".dv";
        write_file(shortened, "");
        set_mtime(shortened, 2000);
        // Within reach only of the second case: its name has a dot behind the "a", and the cut
        // there gives this short path. The first case has no such dot and finds nothing.
        write_file(folder + "a.dvi", "");
        set_mtime(folder + "a.dvi", 2000);
        source_name record;
        ASSERT_TRUE(build_source_name(&record, source.c_str())) << c.what;
        EXPECT_EQ(check_freshness(&record, 0), c.expected) << c.what;
        std::filesystem::remove(source);
        std::filesystem::remove(shortened);
    }
}
