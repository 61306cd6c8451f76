// The posix backend's file naming: full paths as GetFullPathNameA forms
// them (cases taken from Wine), drive-Z lookup without regard to case, the
// generated 8.3 names, SearchPathA and the current directory.
#ifndef _WIN32
#include <string.h>
#include <sys/time.h>

#include <set>
#include <string>

#include "mbtext.h"
#include "platform.h"
#include "posix_test_dir.h"

namespace {

// Expands {cwd} (the test's current directory, ...\work\deep), {up} (its
// parent) and {top} (the test directory itself).
std::string expand(std::string text, const std::string& top)
{
    // The marks keep the table independent of where the test directory lies, as its path is known
    // only at run time.
    const std::pair<const char*, std::string> marks[] = {
        {"{cwd}", top + "\\work\\deep"}, {"{up}", top + "\\work"}, {"{top}", top}};
    for (const auto& mark : marks) {
        size_t at;
        while ((at = text.find(mark.first)) != std::string::npos)
            text.replace(at, strlen(mark.first), mark.second);
    }
    return text;
}

class PosixFiles : public PosixTempDir {};

TEST_F(PosixFiles, FullPathFormsNamesTextually)
{
    make_dir("work");
    make_dir("work/deep");
    ASSERT_EQ(plat_set_current_dir("work\\deep"), PLAT_OK);
    // Names are worked out as text, so most of these files need not exist. Dots and spaces at the
    // very end are dropped ("a. " gives "a"), but inside a path only a plain trailing dot goes:
    // "a.\b" loses it and "a. \b" stays. "z:foo" continues from the current directory, while
    // "c:foo" starts at that drive's root. Surplus ".." steps stop at the root, and a typed drive
    // letter keeps its case.
    const struct {
        const char* name;
        const char* full;
        const char* last;   // the last component, NULL for none
    } cases[] = {
        {"a.txt", "{cwd}\\a.txt", "a.txt"},
        {"Mixed/CASE.Tex", "{cwd}\\Mixed\\CASE.Tex", "CASE.Tex"},
        {"..\\a", "{up}\\a", "a"},
        {"..", "{up}", "work"},
        {"../..", "{top}", NULL},
        {".", "{cwd}", "deep"},
        {"./", "{cwd}\\", NULL},
        {"a/b/", "{cwd}\\a\\b\\", NULL},
        {"a\\\\b", "{cwd}\\a\\b", "b"},
        {"a.", "{cwd}\\a", "a"},
        {"a. ", "{cwd}\\a", "a"},
        {"a.\\b", "{cwd}\\a\\b", "b"},
        {"a. \\b", "{cwd}\\a. \\b", "b"},
        {" a", "{cwd}\\ a", " a"},
        {"z:foo", "{cwd}\\foo", "foo"},
        {"Z:.", "{cwd}", "deep"},
        {"z:", "{cwd}\\", NULL},
        {"c:foo", "c:\\foo", "foo"},
        {"c:", "c:\\", NULL},
        {"x:/a/b", "x:\\a\\b", "b"},
        {"z:/", "z:\\", NULL},
        {"/", "Z:\\", NULL},
        {"\\", "Z:\\", NULL},
        {"\\tmp\\.\\y\\..\\z", "Z:\\tmp\\z", "z"},
        {"z:\\a\\..\\..\\b", "z:\\b", "b"},
    };
    std::string top = windows();
    // "../.." from work\deep is the test directory, whose last component is
    // its own name.
    for (const auto& c : cases) {
        char out[TEXT_SIZE];
        // Neither a plausible index nor (size_t)-1, so a call that leaves the value unset is
        // noticed.
        size_t last = 12345;
        std::string want = expand(c.full, top);
        ASSERT_EQ(plat_full_path(c.name, out, sizeof out, &last), PLAT_OK) << c.name;
        EXPECT_EQ(std::string(out), want) << c.name;
        // NULL in the table means (size_t)-1 is expected, except for "../..", whose last component
        // is the name of the test directory and is left unchecked.
        if (c.last == NULL && strcmp(c.name, "../..") != 0) {
            EXPECT_EQ(last, (size_t)-1) << c.name;
        } else if (c.last != NULL) {
            ASSERT_NE(last, (size_t)-1) << c.name;
            EXPECT_STREQ(out + last, c.last) << c.name;
        }
    }
}

TEST_F(PosixFiles, FullPathLimitsAndBufferEdges)
{
    // Names and results of 260 characters or more are refused.
    const struct {
        // The length of the whole name, drive and backslash included, which is why three
        // characters are taken off below.
        size_t length;
        int status;
    } absolute[] = {{259, PLAT_OK}, {260, PLAT_TOO_LONG}, {261, PLAT_TOO_LONG}, {5000, PLAT_TOO_LONG}};
    for (const auto& c : absolute) {
        std::string name = "z:\\" + std::string(c.length - 3, 'a');
        char out[TEXT_SIZE];
        size_t last;
        EXPECT_EQ(plat_full_path(name.c_str(), out, sizeof out, &last), c.status) << c.length;
        // A refused name leaves an empty string, not a cut one.
        EXPECT_EQ(strlen(out), c.status == PLAT_OK ? c.length : 0u) << c.length;
    }
    std::string cwd = windows();
    // The result is the current directory, one backslash and this name: together exactly 259
    // characters, so a single "r" more goes over the limit.
    std::string fits(259 - cwd.size() - 1, 'r');
    char out[TEXT_SIZE];
    size_t last;
    EXPECT_EQ(plat_full_path(fits.c_str(), out, sizeof out, &last), PLAT_OK);
    EXPECT_EQ(strlen(out), 259u);
    // A short relative name can still be refused, because the limit applies to the full path it
    // expands to. PLAT_TOO_LONG stands for that limit, PLAT_MORE_DATA below for a buffer that is
    // too small.
    EXPECT_EQ(plat_full_path((fits + "r").c_str(), out, sizeof out, &last), PLAT_TOO_LONG);

    // "z:\abcdef" needs 10 bytes: more fits, exactly fits, one short.
    const struct {
        size_t size;
        int status;
    } sizes[] = {{11, PLAT_OK}, {10, PLAT_OK}, {9, PLAT_MORE_DATA}, {1, PLAT_MORE_DATA}};
    for (const auto& c : sizes) {
        unsigned char buffer[32];
        memset(buffer, 0xbd, sizeof buffer);
        EXPECT_EQ(plat_full_path("z:\\abcdef", (char*)buffer, c.size, &last), c.status) << c.size;
        EXPECT_STREQ((char*)buffer, c.status == PLAT_OK ? "z:\\abcdef" : "") << c.size;
        // Bytes from the stated size onward must keep their fill, also when the call fails.
        for (size_t i = c.size; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0xbd) << "size " << c.size << " wrote byte " << i;
    }
}

TEST_F(PosixFiles, FindEntryMatchesWithoutRegardToCase)
{
    make_dir("Work Files");
    make_file("Work Files/Long Chapter.tex");
    make_file(".hidden");
    make_file("PAPER.TEX");
    // Each component may be given in any case, as a long name or as its generated short name. The
    // name reported is the stored one. PAPER.TEX already fits the 8.3 pattern and so has no
    // separate short name, and the leading dot of .hidden adds 0x02 to the attributes.
    const struct {
        const char* path;
        uint32_t attributes;
        const char* name;
        const char* short_name;
    } cases[] = {
        {"work files", 0x10, "Work Files", "WORK~845"},
        {"WORK FILES\\long chapter.TEX", 0x20, "Long Chapter.tex", "LONG~7UF.TEX"},
        {"work~845\\LONG~7uf.tex", 0x20, "Long Chapter.tex", "LONG~7UF.TEX"},
        {"paper.tex", 0x20, "PAPER.TEX", ""},
        {".hidden", 0x22, ".hidden", "HIDD~AQX"},
    };
    for (const auto& c : cases) {
        plat_find_data found;
        ASSERT_EQ(plat_find_entry(c.path, &found), PLAT_OK) << c.path;
        EXPECT_EQ(found.attributes, c.attributes) << c.path;
        EXPECT_STREQ(found.name, c.name) << c.path;
        EXPECT_STREQ(found.short_name, c.short_name) << c.path;
    }
    // Absolute forms reach the same entry.
    plat_find_data found;
    // The slash joined to a backslash path also shows that the two separators may be mixed.
    ASSERT_EQ(plat_find_entry((windows() + "/WORK FILES").c_str(), &found), PLAT_OK);
    EXPECT_STREQ(found.name, "Work Files");

    // Among these are a file used as a directory, a trailing backslash, wildcards, a drive other
    // than Z and the bare root. "WORKFI~1" is the numbered style, which is not generated here, and
    // "WORK~846" is one digit away from the real short name.
    const char* missing[] = {"nothere", "work files\\nothere.tex", "PAPER.TEX\\x",
                             "work files\\", "*.tex", "pap?r.tex", "c:\\windows",
                             "Z:\\", "WORKFI~1", "WORK~846"};
    for (const char* path : missing) {
        // The fill wipes the name found before, so an empty name afterwards must come from the
        // failing call itself.
        memset(&found, 0x55, sizeof found);
        EXPECT_EQ(plat_find_entry(path, &found), PLAT_NOT_FOUND) << path;
        EXPECT_STREQ(found.name, "") << path;
    }
}

TEST_F(PosixFiles, FindEntryFoldsNonAsciiLetters)
{
    // Files are created with UTF-8 names but looked up and reported in the bytes of the code page,
    // so each check covers the conversion as well as the case folding.
    if (mb_code_page() == 932) {
        make_file("\xEF\xBC\xA1\xEF\xBC\xA2.txt");   // full-width AB, as stored in UTF-8
        make_file("\xE3\x82\xBD.tex");               // katakana so: 0x83 0x5C in 932
        plat_find_data found;
        ASSERT_EQ(plat_find_entry("\x82\x81\x82\x82.TXT", &found), PLAT_OK);
        EXPECT_STREQ(found.name, "\x82\x60\x82\x61.txt");
        // The second byte of this character is 0x5c; taken as a separator it would split the name
        // in two.
        ASSERT_EQ(plat_find_entry((windows() + "\\\x83\x5c.tex").c_str(), &found), PLAT_OK);
        EXPECT_STREQ(found.name, "\x83\x5c.tex");
    } else {
        make_file("\xC3\x89lan.tex");                // É
        plat_find_data found;
        // A small accented letter finds the file stored with the capital one, and the stored
        // capital is what comes back.
        ASSERT_EQ(plat_find_entry("\xE9LAN.TEX", &found), PLAT_OK);
        EXPECT_STREQ(found.name, "\xC9lan.tex");
        EXPECT_STREQ(found.short_name, "");   // a valid 8.3 name as it is
    }
}

TEST_F(PosixFiles, NamesEndingInATrailByteBackslash)
{
    if (mb_code_page() != 932)
        GTEST_SKIP() << "double-byte names need code page 932";
    // 表 is 0x95 0x5C: its second byte is no separator at the end of a name.
    make_dir("\xE8\xA1\xA8");
    make_file("\xE8\xA1\xA8/a.tex");
    char out[TEXT_SIZE];
    size_t last = 0;
    ASSERT_EQ(plat_full_path("\x95\x5c", out, sizeof out, &last), PLAT_OK);
    EXPECT_EQ(std::string(out), windows() + "\\\x95\x5c");
    // The index must point to the start of the double-byte character, not past its second byte,
    // where only an empty string would remain.
    ASSERT_NE(last, (size_t)-1);
    EXPECT_STREQ(out + last, "\x95\x5c");
    plat_find_data found;
    ASSERT_EQ(plat_find_entry((windows() + "\\\x95\x5c").c_str(), &found), PLAT_OK);
    EXPECT_EQ(found.attributes, (uint32_t)PLAT_ATTR_DIRECTORY);
    // A directory ending in it gets its separator before the name.
    size_t file_part = 0;
    ASSERT_EQ(plat_search_path((windows() + "\\\x95\x5c").c_str(), "a", ".tex", out,
                               sizeof out, &file_part),
              PLAT_OK);
    EXPECT_EQ(std::string(out), windows() + "\\\x95\x5c\\a.tex");
}

TEST_F(PosixFiles, ShortNamesComeFromTheLongNameAlone)
{
    // Up to four characters of the base are kept, followed by '~' and three more characters. Inner
    // dots vanish ("a.b.c" gives "ABC"), '+' and '=' turn into '_', and the extension is cut to
    // three letters. A name that is valid as it stands, like "abc.t", gets none.
    const struct {
        const char* name;
        const char* short_name;
    } cases[] = {
        {"Long Chapter.tex", "LONG~7UF.TEX"},
        {"a.b.c.txt", "ABC~K30.TXT"},
        {"x+y=z.txt", "X_Y_~N0J.TXT"},
        {"paper.tex2", "PAPE~EPA.TEX"},
        {"abc.t", ""},
        {"+.txt", "_~0QJ.TXT"},
    };
    for (const auto& c : cases)
        make_file(c.name);
    // A sibling with the same start, before and after in byte order, and
    // the same names once more in another directory: nothing changes.
    for (int round = 0; round < 3; ++round) {
        // Round 0 sees the files alone, round 1 runs just after the siblings appear, and round 2
        // asks once more with nothing changed.
        if (round == 1) {
            make_file("Long Chapel.tex");
            make_file("Long Chapters.tex");
        }
        for (const auto& c : cases) {
            plat_find_data found;
            ASSERT_EQ(plat_find_entry(c.name, &found), PLAT_OK) << c.name;
            EXPECT_STREQ(found.short_name, c.short_name) << c.name << " round " << round;
        }
    }
    make_dir("other");
    make_file("other/LONG CHAPTER.TEX");
    plat_find_data found;
    ASSERT_EQ(plat_find_entry("other\\long chapter.tex", &found), PLAT_OK);
    EXPECT_STREQ(found.short_name, "LONG~7UF.TEX");   // case does not count

    // A real name equal to the short name another name asks for keeps it;
    // the long name hashes again.
    make_dir("clash");
    make_file("clash/LONG~7UF.TEX");
    make_file("clash/Long Chapter.tex");
    ASSERT_EQ(plat_find_entry("clash\\Long Chapter.tex", &found), PLAT_OK);
    // The exact replacement is left open; it only has to exist, differ from the real name and lead
    // back to the long one.
    EXPECT_STRNE(found.short_name, "LONG~7UF.TEX");
    EXPECT_STRNE(found.short_name, "");
    plat_find_data again;
    ASSERT_EQ(plat_find_entry(("clash\\" + std::string(found.short_name)).c_str(), &again), PLAT_OK);
    EXPECT_STREQ(again.name, "Long Chapter.tex");
    // The short form typed here is also a real file's name, and the real file wins.
    ASSERT_EQ(plat_find_entry("clash\\long~7uf.tex", &again), PLAT_OK);
    EXPECT_STREQ(again.name, "LONG~7UF.TEX");
}

TEST_F(PosixFiles, ShortNamesStayUniqueAmongManyAlikeNames)
{
    // Enough names with one start that some ask for the same short name:
    // every one still gets its own, and each is accepted back as input.
    enum { COUNT = 150 };
    make_dir("many");
    for (int i = 0; i < COUNT; ++i)
        make_file("many/document number " + std::to_string(i) + ".txt");
    std::set<std::string> seen;
    for (int i = 0; i < COUNT; ++i) {
        plat_find_data found;
        std::string name = "many\\document number " + std::to_string(i) + ".txt";
        ASSERT_EQ(plat_find_entry(name.c_str(), &found), PLAT_OK);
        // insert reports false for a value already in the set, so a repeated short name fails
        // here.
        EXPECT_TRUE(seen.insert(found.short_name).second) << found.short_name;
        // 4 + 1 + 3 for the base, '~' and the three characters after it, then 1 + 3 for ".TXT",
        // make 12.
        EXPECT_EQ(strlen(found.short_name), 12u) << found.short_name;
        plat_find_data again;
        ASSERT_EQ(plat_find_entry(("many\\" + std::string(found.short_name)).c_str(), &again), PLAT_OK);
        EXPECT_STREQ(again.name, found.name);
    }
}

TEST_F(PosixFiles, SearchPathAddsExtensionOnlyWithoutOne)
{
    make_dir("bin");
    make_dir("bin/sub");
    make_file("bin/latex.exe");
    // Has no extension but carries execute permission, the case of a native program asked for with
    // ".exe".
    make_file("bin/pdftex", "", 0755);
    make_file("bin/my.tool");
    make_file("tool.exe");
    std::string bin = windows("bin");
    // The extension is added only to a name without one, so "latex.fmt" is not tried as
    // "latex.fmt.exe". The result repeats the name as it was asked for: "LATEX" gives "LATEX.exe"
    // although the file is in lower case. A directory is found only when no extension is passed.
    const struct {
        const char* dir;   // "bin" for the test's bin, NULL for the standard order
        const char* name;
        const char* ext;
        int status;
        const char* found;   // below the test directory
    } cases[] = {
        {"bin", "latex", ".exe", PLAT_OK, "bin\\latex.exe"},
        {"bin", "LATEX", ".exe", PLAT_OK, "bin\\LATEX.exe"},
        {"bin", "latex.fmt", ".exe", PLAT_NOT_FOUND, NULL},
        {"bin", "my.tool", ".exe", PLAT_OK, "bin\\my.tool"},
        {"bin", "pdftex", ".exe", PLAT_OK, "bin\\pdftex"},   // the native program
        {"bin", "sub", ".exe", PLAT_NOT_FOUND, NULL},        // never a directory for it
        {"bin", "sub", NULL, PLAT_OK, "bin\\sub"},
        {NULL, "tool", ".exe", PLAT_OK, "tool.exe"},
        {NULL, "nothere", ".exe", PLAT_NOT_FOUND, NULL},
    };
    for (const auto& c : cases) {
        char out[TEXT_SIZE];
        size_t part = 999;
        std::string dir = c.dir != NULL ? bin : "";
        // A NULL directory selects the standard search order, which finds tool.exe in the current
        // directory.
        int status = plat_search_path(c.dir != NULL ? dir.c_str() : NULL, c.name, c.ext, out,
                                      sizeof out, &part);
        ASSERT_EQ(status, c.status) << c.name;
        if (c.found != NULL) {
            EXPECT_EQ(std::string(out), windows(c.found)) << c.name;
            // The index should point at the last component, which for "tool.exe" is the whole
            // expected text as it has no backslash.
            const char* base = strrchr(c.found, '\\');
            EXPECT_STREQ(out + part, base != NULL ? base + 1 : c.found) << c.name;
        } else {
            EXPECT_STREQ(out, "") << c.name;
        }
    }

    // Along PATH as the Unix side writes it.
    std::string saved = getenv("PATH") ? getenv("PATH") : "";
    // A directory that does not exist and an empty element come first, and the search has to get
    // past both to reach bin.
    setenv("PATH", ("/nonexistent::" + native("bin")).c_str(), 1);
    char out[TEXT_SIZE];
    size_t part;
    int status = plat_search_path(NULL, "pdftex", ".exe", out, sizeof out, &part);
    // Restored before the assertion, because a failing ASSERT returns at once and would leave the
    // changed PATH to later tests.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(status, PLAT_OK);
    EXPECT_EQ(std::string(out), windows("bin\\pdftex"));

    // A result that does not fit.
    char small[8];
    // Eight bytes cannot hold even the file name, so the file is found but its path cannot be
    // returned.
    EXPECT_EQ(plat_search_path(bin.c_str(), "latex", ".exe", small, sizeof small, &part), PLAT_MORE_DATA);
    EXPECT_STREQ(small, "");
}

TEST_F(PosixFiles, CurrentDirectoryIsADriveZPath)
{
    make_dir("Work Files");
    char out[TEXT_SIZE];
    ASSERT_EQ(plat_current_dir(out, sizeof out), PLAT_OK);
    EXPECT_EQ(std::string(out), windows());
    // Set in capitals, yet reported below with the stored spelling.
    ASSERT_EQ(plat_set_current_dir("WORK FILES"), PLAT_OK);
    ASSERT_EQ(plat_current_dir(out, sizeof out), PLAT_OK);
    EXPECT_EQ(std::string(out), windows("Work Files"));
    EXPECT_EQ(plat_set_current_dir("nothere"), PLAT_NOT_FOUND);
    EXPECT_EQ(plat_set_current_dir("c:\\"), PLAT_NOT_FOUND);
    // Four bytes would hold just "Z:\" and its terminator, so the path of a deeper directory
    // cannot fit.
    char small[4];
    EXPECT_EQ(plat_current_dir(small, sizeof small), PLAT_MORE_DATA);
    EXPECT_STREQ(small, "");
    // The root keeps its backslash, unlike other directories, whose paths are reported without one
    // at the end.
    ASSERT_EQ(plat_set_current_dir("/"), PLAT_OK);
    ASSERT_EQ(plat_current_dir(out, sizeof out), PLAT_OK);
    EXPECT_STREQ(out, "Z:\\");
}

TEST_F(PosixFiles, FileTimeAndModulePath)
{
    make_file("Paper.tex");
    // Access time and modification time in whole seconds; both get the same value.
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(native("Paper.tex").c_str(), times), 0);
    int64_t seconds = 0;
    // The name differs in case from the file, so the lookup has to find the stored name before it
    // can read the time.
    ASSERT_EQ(plat_file_time("paper.TEX", &seconds), PLAT_OK);
    EXPECT_EQ(seconds, 1000000000);
    EXPECT_EQ(plat_file_time("missing.tex", &seconds), PLAT_NOT_FOUND);

    char out[TEXT_SIZE];
    ASSERT_EQ(plat_module_path(out, sizeof out), PLAT_OK);
    EXPECT_EQ(strncmp(out, "Z:\\", 3), 0) << out;
    // Relies on the test program, or a directory above it, having "unit_tests" in its name;
    // renaming the program can break this check.
    EXPECT_NE(strstr(out, "unit_tests"), nullptr) << out;
}

}  // namespace
#endif
