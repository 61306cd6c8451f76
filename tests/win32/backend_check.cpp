// Checks of the win32 backend against the buffer and error contract of
// platform.h, run under Wine (GoogleTest is not built for mingw). Every case
// works in its own scratch key and directory and removes them again.
// Usage: backend_check <scratch dir>   (exit 0 when every check passed)
//        backend_check message <text>  (calls plat_message_box)
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utime.h>
#include <windows.h>

#include "platform.h"

// Failed checks are counted and the run goes on; main turns any count above zero into exit code 1.
static int failures = 0;

// These are macros so that the message can show the text of the condition and the line of the
// check itself.
#define CHECK(cond) check_line((cond), #cond, __LINE__, "")
#define CHECK_ROW(cond, row) check_line((cond), #cond, __LINE__, (row))

// The row names the table entry that failed and is printed in front of the condition; an empty row
// leaves out the colon as well.
static void check_line(bool ok, const char* text, int line, const char* row)
{
    if (ok)
        return;
    ++failures;
    fprintf(stderr, "backend_check.cpp:%d: %s%s%s failed\n", line, row, *row ? ": " : "", text);
}

// A skipped check goes to the standard output and does not count as a failure.
static void skip(const char* what, unsigned code_page)
{
    printf("SKIPPED %s (code page %u)\n", what, code_page);
}

// Buffers are filled with this byte before a call, so that any byte the call writes past its given
// size shows.
static const unsigned char SENTINEL = 0xbd;

// Whether the bytes from `from` up to `size` still hold the sentinel.
static bool untouched(const char* buffer, size_t from, size_t size)
{
    // Plain char may be signed, in which case 0xbd would read as a negative number and never equal
    // the sentinel; hence the cast.
    for (size_t i = from; i < size; ++i)
        if ((unsigned char)buffer[i] != SENTINEL)
            return false;
    return true;
}

static void write_file(const char* path, const char* bytes, size_t size)
{
    // Binary mode keeps CR LF and Ctrl-Z as given, which the text file check depends on.
    FILE* f = fopen(path, "wb");
    fwrite(bytes, 1, size, f);
    fclose(f);
}

// ---------------------------------------------------------------- registry

static const char SCRATCH_KEY[] = "Software\\QuillbayBackendCheck";

// Builds a small tree under the scratch key, reads it back and deletes it. The steps depend on
// each other: the counts expected later follow from the values set at the start.
static void check_registry()
{
    // Starts as something other than NULL, so the check below proves that a failed open clears it.
    plat_key key = (plat_key)1;
    CHECK(plat_reg_open(PLAT_HKCU, "Software\\QuillbayBackendCheck\\missing", &key) == PLAT_NOT_FOUND);
    CHECK(key == NULL);

    plat_key sub = NULL;
    // Only the deepest key is named; opening the scratch key afterwards shows that the keys above
    // it were created too.
    CHECK(plat_reg_create(PLAT_HKCU, "Software\\QuillbayBackendCheck\\a\\b", &sub) == PLAT_OK);
    plat_reg_close(sub);
    CHECK(plat_reg_open(PLAT_HKCU, SCRATCH_KEY, &key) == PLAT_OK);

    const uint32_t number = 0x01020304;
    // Sizes of text include the terminator: five letters and one byte more make 6.
    CHECK(plat_reg_set_value(key, "text", PLAT_REG_SZ, "hello", 6) == PLAT_OK);
    CHECK(plat_reg_set_value(key, "number", PLAT_REG_DWORD, &number, 4) == PLAT_OK);
    CHECK(plat_reg_set_value(key, "", PLAT_REG_SZ, "default", 8) == PLAT_OK);

    // Capacity: bigger, exact, one short.
    const struct {
        const char* row;
        uint32_t capacity;
        int status;
    } sizes[] = {{"bigger", 16, PLAT_OK}, {"exact", 6, PLAT_OK}, {"one short", 5, PLAT_MORE_DATA}};
    // The size goes in as the capacity and comes back as the size of the data, 6 in each row, so a
    // caller that was one byte short learns how much to provide.
    for (const auto& c : sizes) {
        char data[16];
        memset(data, SENTINEL, sizeof data);
        uint32_t type = 99, size = c.capacity;
        CHECK_ROW(plat_reg_query_value(key, "text", &type, data, &size) == c.status, c.row);
        CHECK_ROW(size == 6, c.row);
        CHECK_ROW(type == PLAT_REG_SZ, c.row);
        // After PLAT_MORE_DATA the contents are left open; only the bytes past the capacity are
        // checked.
        if (c.status == PLAT_OK)
            CHECK_ROW(strcmp(data, "hello") == 0, c.row);
        CHECK_ROW(untouched(data, c.capacity, sizeof data), c.row);
    }

    // NULL and empty name both reach the unnamed value.
    const char* default_names[] = {NULL, ""};
    for (const char* name : default_names) {
        char data[16] = "";
        uint32_t size = sizeof data;
        CHECK(plat_reg_query_value(key, name, NULL, data, &size) == PLAT_OK && strcmp(data, "default") == 0);
    }
    uint32_t size = 0;
    CHECK(plat_reg_query_value(key, "absent", NULL, NULL, &size) == PLAT_NOT_FOUND);

    // The counts start at 9, which is neither expected result, so they must really be written.
    // Expected are the sub-key a, and the values text, number and the unnamed one; the longest
    // name, number, has 6 characters without a terminator.
    uint32_t subkeys = 9, values = 9, max_name = 0, max_data = 0;
    CHECK(plat_reg_query_info(key, &subkeys, NULL, &values, &max_name, &max_data) == PLAT_OK);
    // The longest data is reported as stored, which for text may be its
    // UTF-16 size: at least the 8 bytes of "default".
    CHECK(subkeys == 1 && values == 3 && max_name == 6 && max_data >= 8);

    // Enumeration returns each value once, then NO_MORE_ITEMS; a name buffer
    // one short reports MORE_DATA.
    int seen = 0;
    for (uint32_t index = 0;; ++index) {
        char name[32];
        uint32_t name_len = sizeof name;
        int status = plat_reg_enum_value(key, index, name, &name_len, NULL, NULL, NULL);
        if (status == PLAT_NO_MORE_ITEMS)
            break;
        CHECK(status == PLAT_OK && name_len == strlen(name));
        // Ends the loop if PLAT_NO_MORE_ITEMS never comes; seen is then 4 and the check below
        // fails.
        if (++seen > 3)
            break;
    }
    CHECK(seen == 3);
    {
        char name[32];
        uint32_t name_len = sizeof name;
        CHECK(plat_reg_enum_key(key, 0, name, &name_len) == PLAT_OK && strcmp(name, "a") == 0 && name_len == 1);
        // The name a needs two bytes with its terminator, so a capacity of 1 is one short.
        name_len = 1;
        CHECK(plat_reg_enum_key(key, 0, name, &name_len) == PLAT_MORE_DATA);
        name_len = sizeof name;
        CHECK(plat_reg_enum_key(key, 1, name, &name_len) == PLAT_NO_MORE_ITEMS);
    }

    CHECK(plat_reg_delete_value(key, "text") == PLAT_OK);
    CHECK(plat_reg_delete_value(key, "text") == PLAT_NOT_FOUND);
    // Windows keeps a deleted key until its last handle is closed, so the handle has to go before
    // the deletions below.
    plat_reg_close(key);

    // A key with sub-keys stays; deleting from the bottom up works.
    CHECK(plat_reg_delete_key(PLAT_HKCU, "Software\\QuillbayBackendCheck\\a") != PLAT_OK);
    CHECK(plat_reg_delete_key(PLAT_HKCU, "Software\\QuillbayBackendCheck\\a\\b") == PLAT_OK);
    CHECK(plat_reg_delete_key(PLAT_HKCU, "Software\\QuillbayBackendCheck\\a") == PLAT_OK);
    CHECK(plat_reg_delete_key(PLAT_HKCU, SCRATCH_KEY) == PLAT_OK);
    // The values still left in the scratch key did not stop its deletion; only sub-keys do.
    CHECK(plat_reg_open(PLAT_HKCU, SCRATCH_KEY, &key) == PLAT_NOT_FOUND);
}

// ---------------------------------------------------------------- INI

static void check_ini(const char* dir)
{
    char file[MAX_PATH];
    snprintf(file, sizeof file, "%s\\check.ini", dir);
    CHECK(plat_ini_write(file, "Sec", "one", "1") == PLAT_OK);
    CHECK(plat_ini_write(file, "Sec", "two", "22") == PLAT_OK);

    char list[64];
    memset(list, SENTINEL, sizeof list);
    // The entries take 6 and 7 bytes with their terminators, 13 together. The NUL that closes the
    // list is not counted, so the comparison below covers 14 bytes.
    CHECK(plat_ini_read_section(file, "Sec", list, sizeof list) == 13);
    CHECK(memcmp(list, "one=1\0two=22\0\0", 14) == 0);

    // Too small: size - 2, still a terminated list, nothing past size.
    memset(list, SENTINEL, sizeof list);
    // Bytes 0 to 5 hold the text that was cut off, bytes 6 and 7 the two terminators.
    CHECK(plat_ini_read_section(file, "Sec", list, 8) == 6);
    CHECK(list[6] == '\0' && list[7] == '\0' && untouched(list, 8, sizeof list));

    const struct {
        const char* row;
        const char* file;
        const char* section;
    } empty[] = {{"missing section", file, "None"}, {"missing file", "Z:\\no\\such\\dir\\x.ini", "Sec"}};
    // An empty list is two NULs, and a missing file gives the same result as a missing section.
    for (const auto& c : empty) {
        memset(list, SENTINEL, sizeof list);
        CHECK_ROW(plat_ini_read_section(c.file, c.section, list, sizeof list) == 0, c.row);
        CHECK_ROW(list[0] == '\0' && list[1] == '\0', c.row);
    }
    // Each check deletes its files, because main can remove the scratch directory only when it is
    // empty.
    DeleteFileA(file);

    // A bare file name lives in the Windows directory.
    char in_windows[MAX_PATH];
    GetWindowsDirectoryA(in_windows, sizeof in_windows);
    // The last argument of strncat is the number of characters it may add, not the buffer size;
    // the 1 leaves room for the terminator.
    strncat(in_windows, "\\qbcheck.ini", sizeof in_windows - strlen(in_windows) - 1);
    CHECK(plat_ini_write("qbcheck.ini", "Sec", "k", "v") == PLAT_OK);
    CHECK(GetFileAttributesA(in_windows) != INVALID_FILE_ATTRIBUTES);
    // Three characters and their terminator make 4; the NUL closing the list is again not counted.
    CHECK(plat_ini_read_section("qbcheck.ini", "Sec", list, sizeof list) == 4 && strcmp(list, "k=v") == 0);
    DeleteFileA(in_windows);
}

// ---------------------------------------------------------------- files

static void check_full_path(const char* dir)
{
    // The comparison needs dir to be a full path already, which main ensures. The folder sub is
    // never created: the path is resolved as text.
    char expected[MAX_PATH];
    snprintf(expected, sizeof expected, "%s\\name.tex", dir);
    size_t length = strlen(expected);
    char relative[MAX_PATH];
    snprintf(relative, sizeof relative, "%s\\sub\\..\\name.tex", dir);

    const struct {
        const char* row;
        size_t size;
        int status;
    } sizes[] = {{"bigger", length + 5, PLAT_OK}, {"exact", length + 1, PLAT_OK},
                 {"one short", length, PLAT_MORE_DATA}};
    // The size includes the terminator, so length + 1 fits exactly and length is one short.
    for (const auto& c : sizes) {
        char out[MAX_PATH + 8];
        memset(out, SENTINEL, sizeof out);
        size_t last = 0;
        CHECK_ROW(plat_full_path(relative, out, c.size, &last) == c.status, c.row);
        if (c.status == PLAT_OK) {
            CHECK_ROW(strcmp(out, expected) == 0, c.row);
            // The offset at which the file name starts: the full length less the 8 characters of
            // name.tex.
            CHECK_ROW(last == length - strlen("name.tex"), c.row);
        } else {
            // When the path does not fit, no partial text is left and the offset is -1, so a
            // caller cannot go on with half a path.
            CHECK_ROW(out[0] == '\0' && last == (size_t)-1, c.row);
        }
        CHECK_ROW(untouched(out, c.size, sizeof out), c.row);
    }

    char with_slash[MAX_PATH];
    snprintf(with_slash, sizeof with_slash, "%s\\", dir);
    char out[MAX_PATH];
    size_t last = 0;
    // A path ending in a backslash has no file name; that is no error, but the offset is -1.
    CHECK(plat_full_path(with_slash, out, sizeof out, &last) == PLAT_OK && last == (size_t)-1);
}

static void check_entries(const char* dir)
{
    char file[MAX_PATH];
    snprintf(file, sizeof file, "%s\\Long File Name.Text", dir);
    write_file(file, "x", 1);

    plat_find_data found;
    CHECK(plat_find_entry(file, &found) == PLAT_OK);
    CHECK(strcmp(found.name, "Long File Name.Text") == 0);
    CHECK((found.attributes & PLAT_ATTR_DIRECTORY) == 0);
    // The name has spaces and a four-letter extension, so it is not a short name itself and a
    // separate one must be reported.
    CHECK(found.short_name[0] != '\0' && strchr(found.short_name, ' ') == NULL);

    CHECK(plat_find_entry(dir, &found) == PLAT_OK && (found.attributes & PLAT_ATTR_DIRECTORY));

    // The fill shows that a failed search clears the name and the attributes instead of leaving
    // old contents.
    memset(&found, SENTINEL, sizeof found);
    char missing[MAX_PATH];
    snprintf(missing, sizeof missing, "%s\\missing.tex", dir);
    CHECK(plat_find_entry(missing, &found) == PLAT_NOT_FOUND);
    CHECK(found.name[0] == '\0' && found.attributes == 0);

    // Time stamps read back as set, also past 2038 (the 32-bit build).
    const int64_t times[] = {1000000000, 4102444800LL};
    // The second time, 4102444800, is above 2147483647, the largest signed 32-bit number, so it
    // would not survive a 32-bit time.
    for (int64_t when : times) {
        struct __utimbuf64 stamp = {when, when};
        _utime64(file, &stamp);
        int64_t seconds = 0;
        CHECK(plat_file_time(file, &seconds) == PLAT_OK && seconds == when);
    }
    // Starts at 7 so that the zero after the failure must have been written.
    int64_t seconds = 7;
    CHECK(plat_file_time(missing, &seconds) == PLAT_NOT_FOUND && seconds == 0);
    DeleteFileA(file);

    // A name ending in 表 (0x95 0x5C): its last byte is no separator.
    if (GetACP() == 932) {
        char table[MAX_PATH];
        snprintf(table, sizeof table, "%s\\x.\x95\x5C", dir);
        write_file(table, "x", 1);
        struct __utimbuf64 stamp = {1000000000, 1000000000};
        _utime64(table, &stamp);
        seconds = 0;
        CHECK(plat_file_time(table, &seconds) == PLAT_OK && seconds == 1000000000);
        DeleteFileA(table);
    } else {
        skip("file time of a name ending in a second byte 0x5C", GetACP());
    }
}

static void check_search_and_dirs(const char* dir)
{
    char tool[MAX_PATH];
    snprintf(tool, sizeof tool, "%s\\tool.exe", dir);
    write_file(tool, "MZ", 2);

    char out[MAX_PATH];
    size_t part = 0;
    // The extension is added to the name for the search, and part receives the offset of the file
    // name in the result.
    CHECK(plat_search_path(dir, "tool", ".exe", out, sizeof out, &part) == PLAT_OK);
    CHECK(strcmp(out, tool) == 0 && strcmp(out + part, "tool.exe") == 0);
    memset(out, SENTINEL, sizeof out);
    // strlen(tool) leaves no room for the terminator, so this capacity is one byte short.
    CHECK(plat_search_path(dir, "tool", ".exe", out, strlen(tool), &part) == PLAT_MORE_DATA);
    CHECK(out[0] == '\0' && untouched(out, strlen(tool), sizeof out));
    CHECK(plat_search_path(dir, "nothing", ".exe", out, sizeof out, &part) == PLAT_NOT_FOUND && out[0] == '\0');
    DeleteFileA(tool);

    // Kept so that the directory can be changed back below; Windows does not remove a directory
    // that is some process's current one.
    char old_dir[MAX_PATH];
    CHECK(plat_current_dir(old_dir, sizeof old_dir) == PLAT_OK);
    CHECK(plat_set_current_dir(dir) == PLAT_OK);
    CHECK(plat_current_dir(out, sizeof out) == PLAT_OK && strcmp(out, dir) == 0);
    memset(out, SENTINEL, sizeof out);
    // Again one byte short, as the terminator does not fit; the result must be empty rather than
    // cut off.
    CHECK(plat_current_dir(out, strlen(dir)) == PLAT_MORE_DATA && out[0] == '\0');
    CHECK(untouched(out, strlen(dir), sizeof out));
    CHECK(plat_set_current_dir("Z:\\no\\such\\dir") == PLAT_NOT_FOUND);
    CHECK(plat_set_current_dir(old_dir) == PLAT_OK);

    CHECK(plat_module_path(out, sizeof out) == PLAT_OK);
    size_t length = strlen(out);
    // Where the program was started from is not known here, so only the extension is compared, in
    // either case.
    CHECK(length > 4 && _stricmp(out + length - 4, ".exe") == 0);
    // The length just found gives the exact capacity here and the one that is a byte short below.
    CHECK(plat_module_path(out, length + 1) == PLAT_OK);
    memset(out, SENTINEL, sizeof out);
    CHECK(plat_module_path(out, length) == PLAT_MORE_DATA && out[0] == '\0');
}

static void check_text_file(const char* dir)
{
    char file[MAX_PATH];
    snprintf(file, sizeof file, "%s\\log.txt", dir);
    const char bytes[] = "one\r\ntwo\r\nlong line\r\nlast\x1ahidden\r\n";
    // The last byte of the array is the string's own terminator and does not belong in the file.
    write_file(file, bytes, sizeof bytes - 1);

    // CR LF reads as LF, a long line comes in pieces, Ctrl-Z ends the file.
    const struct {
        int size;
        const char* text;
    } reads[] = {{16, "one\n"}, {16, "two\n"}, {5, "long"}, {16, " line\n"}, {16, "last"}};
    plat_text_file text = NULL;
    CHECK(plat_text_open(file, &text) == PLAT_OK);
    // The size counts the terminator, so a read of size 5 takes four characters, long, and the
    // next read continues in the same line. The last read stops at Ctrl-Z, without a newline.
    for (const auto& r : reads) {
        char line[16];
        CHECK_ROW(plat_text_gets(text, line, r.size) == 1 && strcmp(line, r.text) == 0, r.text);
    }
    // The old text shows that a read at the end of the file empties the buffer as well as
    // returning 0.
    char line[16] = "stale";
    CHECK(plat_text_gets(text, line, sizeof line) == 0 && line[0] == '\0');
    plat_text_close(text);
    DeleteFileA(file);

    // The file has just been deleted, so the open must fail and replace this value by NULL.
    text = (plat_text_file)1;
    CHECK(plat_text_open(file, &text) == PLAT_NOT_FOUND && text == NULL);
}

// ---------------------------------------------------------------- processes

static void check_processes(const char* dir)
{
    CHECK(plat_env_put("QB_CHECK_VAR=yes") == PLAT_OK);
    // Windows compares names of environment variables without regard to case, so both spellings
    // find it.
    CHECK(plat_env_present("QB_CHECK_VAR") && plat_env_present("qb_check_var"));
    CHECK(!plat_env_present("QB_CHECK_UNSET"));

    // A batch file named without extension is found in the current
    // directory and sees the variable set above.
    char old_dir[MAX_PATH];
    plat_current_dir(old_dir, sizeof old_dir);
    plat_set_current_dir(dir);
    const char script[] = "@echo %QB_CHECK_VAR% %1 %2> child.out\r\n";
    write_file("child.bat", script, sizeof script - 1);
    // The first entry is the program name, as in argv; a and b therefore arrive as %1 and %2.
    const char* child_args[] = {"child", "a", "b", NULL};
    // The call returns only after the child has ended, so its output file can be read at once.
    CHECK(plat_spawn_wait("child", child_args) == PLAT_OK);
    char out[32] = "";
    FILE* f = fopen("child.out", "rt");
    CHECK(f != NULL && fgets(out, sizeof out, f) != NULL);
    if (f)
        fclose(f);
    // Seven characters are compared, which leaves out the line end written by echo.
    CHECK(strncmp(out, "yes a b", 7) == 0);
    DeleteFileA("child.bat");
    DeleteFileA("child.out");
    // Besides restoring the state, this frees the scratch directory for its removal in main.
    plat_set_current_dir(old_dir);

    // A child's own exit code, even -1, is no failure to start it.
    const char* exit_args[] = {"cmd", "/c", "exit", "-1", NULL};
    // The C runtime's spawn functions also return -1 when a program cannot be started, so the two
    // cases have to be told apart.
    CHECK(plat_spawn_wait("cmd", exit_args) == PLAT_OK);
    const char* missing_args[] = {"qb_no_such_program", NULL};
    CHECK(plat_spawn_wait("qb_no_such_program", missing_args) == PLAT_NOT_FOUND);
}

// ---------------------------------------------------------------- code page

static void check_code_page()
{
    // The common part holds for any code page; the tables below apply only to 1252 or 932 and are
    // reported as skipped under another one.
    plat_code_page_info info;
    CHECK(plat_code_page(&info) == PLAT_OK);
    CHECK(info.code_page == GetACP());
    // The character '[' comes directly after 'Z', so it catches a range of capitals that runs one
    // too far.
    CHECK(info.lower['A'] == 'a' && info.lower['z'] == 'z' && info.lower['['] == '[' && info.lower[0] == 0);

    if (info.code_page == 1252) {
        const struct {
            unsigned char upper, lower;
        } pairs[] = {{0xC0, 0xE0}, {0xDE, 0xFE}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E},
                     {0x9F, 0xFF}, {0xD7, 0xD7}, {0xDF, 0xDF}, {0xE0, 0xE0}, {0x81, 0x81}};
        // The distance between capital and small letter is not constant: 0xC0 moves by 0x20, 0x8A
        // by 0x10 and 0x9F by 0x60, while 0xD7 stays although it lies between 0xC0 and 0xDE.
        for (const auto& p : pairs) {
            char row[16];
            snprintf(row, sizeof row, "byte %02X", p.upper);
            CHECK_ROW(info.lower[p.upper] == p.lower, row);
        }
        // Code page 1252 has single-byte characters only, so no byte may be marked as a lead byte.
        for (int c = 0; c < 256; ++c)
            CHECK(info.lead[c] == 0);
        unsigned char pair[2] = {0x82, 0x60};
        // A refused pair must come back unchanged.
        CHECK(plat_lower_double_byte(pair) == PLAT_FAILED && pair[0] == 0x82 && pair[1] == 0x60);
    } else {
        skip("code page 1252 tables", info.code_page);
    }

    if (info.code_page == 932) {
        const struct {
            unsigned char byte, lead;
        } leads[] = {{0x80, 0}, {0x81, 1}, {0x9F, 1}, {0xA0, 0}, {0xB1, 0}, {0xDF, 0}, {0xE0, 1}, {0xFC, 1}, {0xFD, 0}};
        // The rows stand on both sides of each limit: lead bytes run from 0x81 to 0x9F and from
        // 0xE0 to 0xFC, and the bytes between the two ranges stand alone.
        for (const auto& l : leads) {
            char row[16];
            snprintf(row, sizeof row, "byte %02X", l.byte);
            CHECK_ROW(info.lead[l.byte] == l.lead, row);
        }
        CHECK(info.lower[0xB1] == 0xB1);
        // Second bytes do not move evenly: 0x40 becomes 0x70, a step of 0x30, but 0x4F becomes
        // 0x80, a step of 0x31, because 0x7F is no valid second byte. A character without a small
        // form is a success that changes nothing; an invalid pair is a failure.
        const struct {
            const char* row;
            unsigned char in[2], out[2];
            int status;
        } pairs[] = {
            {"full-width A", {0x82, 0x60}, {0x82, 0x81}, PLAT_OK},
            {"full-width Z", {0x82, 0x79}, {0x82, 0x9A}, PLAT_OK},
            {"full-width a", {0x82, 0x81}, {0x82, 0x81}, PLAT_OK},
            {"Greek Alpha", {0x83, 0x9F}, {0x83, 0xBF}, PLAT_OK},
            {"Cyrillic A", {0x84, 0x40}, {0x84, 0x70}, PLAT_OK},
            {"Cyrillic O past gap", {0x84, 0x4F}, {0x84, 0x80}, PLAT_OK},
            {"kanji", {0x93, 0xFA}, {0x93, 0xFA}, PLAT_OK},
            {"bad trail", {0x81, 0x20}, {0x81, 0x20}, PLAT_FAILED},
            {"not a lead", {0x41, 0x42}, {0x41, 0x42}, PLAT_FAILED},
        };
        for (const auto& p : pairs) {
            // The call changes the pair in place, so it works on a copy of the constant row.
            unsigned char pair[2] = {p.in[0], p.in[1]};
            CHECK_ROW(plat_lower_double_byte(pair) == p.status, p.row);
            CHECK_ROW(pair[0] == p.out[0] && pair[1] == p.out[1], p.row);
        }
    } else {
        skip("code page 932 tables", info.code_page);
    }
}

int main(int argc, char** argv)
{
    // This mode only shows the box and returns before any scratch directory is made.
    if (argc == 3 && strcmp(argv[1], "message") == 0) {
        plat_message_box(argv[2]);
        return 0;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: backend_check <scratch dir> | message <text>\n");
        return 2;
    }
    char dir[MAX_PATH];
    // The path is made absolute because some checks change the current directory and others
    // compare full paths. CreateDirectoryA fails for a directory that exists, so the run never
    // works among files it did not make.
    if (GetFullPathNameA(argv[1], sizeof dir, dir, NULL) == 0 || !CreateDirectoryA(dir, NULL)) {
        fprintf(stderr, "cannot create the scratch directory %s\n", argv[1]);
        return 2;
    }
    // The run's log shows which code page Wine made active (932 under a
    // Japanese locale).
    printf("active code page %u\n", GetACP());
    check_registry();
    check_ini(dir);
    check_full_path(dir);
    check_entries(dir);
    check_search_and_dirs(dir);
    check_text_file(dir);
    check_processes(dir);
    check_code_page();
    RemoveDirectoryA(dir);
    printf("%s\n", failures == 0 ? "all checks passed" : "checks FAILED");
    // Exit code 1 means failed checks; 2, above, means that no check was run.
    return failures == 0 ? 0 : 1;
}
