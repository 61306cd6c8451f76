// The posix backend's names wing: Unix paths as drive-Z paths and back, and
// Unix names holding characters that no Windows name holds.
#ifndef _WIN32
#include <string.h>

#include <string>

#include "mbtext.h"
#include "platform.h"
#include "posix/names/names.h"
#include "posix_test_dir.h"

namespace {

class PosixPathForms : public PosixTempDir {};

TEST_F(PosixPathForms, NativeAndWindowsPaths)
{
    make_dir("Work Files");
    make_file("Work Files/Long Chapter.tex");
    const struct {
        std::string windows;
        std::string native;
        int status;
    } cases[] = {
        {windows("WORK FILES\\long chapter.tex"), native("Work Files/Long Chapter.tex"), PLAT_OK},
        {"work files/workfi~1/x", native("Work Files/workfi~1/x"), PLAT_OK},
        {"WORK~845\\LONG~7UF.TEX", native("Work Files/Long Chapter.tex"), PLAT_OK},
        {"work files\\New\\file.log", native("Work Files/New/file.log"), PLAT_OK},
        {"work files\\", native("Work Files/"), PLAT_OK},
        {"z:\\", "/", PLAT_OK},
        {"c:\\windows", "", PLAT_NOT_FOUND},
        {"\\\\server\\share\\x", "", PLAT_NOT_FOUND},
        {"", "", PLAT_BAD_NAME},
    };
    for (const auto& c : cases) {
        char out[POSIX_PATH_SIZE];
        EXPECT_EQ(posix_native_path(c.windows.c_str(), out, sizeof out), c.status) << c.windows;
        EXPECT_EQ(std::string(out), c.native) << c.windows;
    }
    char small[8];
    EXPECT_EQ(posix_native_path("work files", small, sizeof small), PLAT_MORE_DATA);
    EXPECT_STREQ(small, "");

    char out[TEXT_SIZE];
    ASSERT_EQ(posix_windows_path("/", out, sizeof out), PLAT_OK);
    EXPECT_STREQ(out, "Z:\\");
    ASSERT_EQ(posix_windows_path(native("Work Files").c_str(), out, sizeof out), PLAT_OK);
    EXPECT_EQ(std::string(out), windows("Work Files"));
}

TEST_F(PosixPathForms, UnixNamesWithCharactersWindowsForbids)
{
    // Characters no Windows name holds, and those the code page lacks,
    // reach the program as '?': a CR LF never breaks a line of its files,
    // a '\' never splits a name in two.
    const struct {
        const char* native;
        const char* windows;
    } paths[] = {
        {"/tmp/Evil\r\n[Result]\r\nreturncode=0", "Z:\\tmp\\Evil??[Result]??returncode=0"},
        {"/tmp/a*b?c<d>e|f\"g:h\\i/x", "Z:\\tmp\\a?b?c?d?e?f?g?h?i\\x"},
        {"/tmp/tab\tx", "Z:\\tmp\\tab?x"},
        {"/tmp/\xE2\x98\x83", "Z:\\tmp\\?"},           // a snowman: in no code page
        {"/tmp/bad\xFFutf8", "Z:\\tmp\\bad?utf8"},
    };
    char out[TEXT_SIZE];
    for (const auto& c : paths) {
        ASSERT_EQ(posix_windows_path(c.native, out, sizeof out), PLAT_OK) << c.windows;
        EXPECT_STREQ(out, c.windows);
    }

    // Listed and found under that name, reached by its short name, and
    // never opened by a name holding such a character.
    make_dir("Evil\r\nx");
    make_file("Evil\r\nx/paper.tex");
    make_file("a?b");
    plat_find_data found;
    ASSERT_EQ(plat_find_entry((windows() + "\\Evil??x").c_str(), &found), PLAT_NOT_FOUND);
    std::string dir = windows();
    ASSERT_EQ(plat_set_current_dir(dir.c_str()), PLAT_OK);
    char short_name[14];
    ASSERT_EQ(posix_short_name(root_.c_str(), "Evil\r\nx", short_name), PLAT_OK);
    ASSERT_STRNE(short_name, "");
    ASSERT_EQ(plat_find_entry(short_name, &found), PLAT_OK);
    EXPECT_STREQ(found.name, "Evil??x");
    ASSERT_EQ(plat_find_entry((std::string(short_name) + "\\paper.tex").c_str(), &found), PLAT_OK);
    const char* refused[] = {"a?b", "a|b", "a<b", "a>b", "a\"b", "x\\a:b", "a\tb", "Evil\r\nx"};
    for (const char* name : refused) {
        char native_out[TEXT_SIZE];
        EXPECT_EQ(posix_native_path(name, native_out, sizeof native_out), PLAT_BAD_NAME) << name;
    }
    if (mb_code_page() == 932) {
        // ポ is 0x83 0x7C: its second byte is no '|'.
        make_file("\xE3\x83\x9D");
        char native_out[TEXT_SIZE];
        ASSERT_EQ(posix_native_path("\x83\x7c", native_out, sizeof native_out), PLAT_OK);
        EXPECT_EQ(std::string(native_out), native("\xE3\x83\x9D"));
    }
}

}  // namespace
#endif
