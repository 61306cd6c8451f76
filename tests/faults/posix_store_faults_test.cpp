// The posix store under kills, races and full disks: one case per way a store
// has been seen to lose or hide data. A kill or a stop comes at a fixed point
// of the store's code (QUILLBAY_STORE_FAULT, the fault points in
// platform/posix/store/store.h); races are laid out step by step with stopped
// processes, and a process that would wait for a lock stops first, so every
// case runs the same way every time and needs no timer. After each case the
// invariants: every value old or new, the others intact, the next run
// succeeds, the parent can still be deleted, and no hidden folder or
// temporary file is left.
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mbtext.h"
#include "platform.h"
#include "posix/store/store.h"
#include "../unit/posix_test_dir.h"

namespace {

const char KEY[] = "Software\\Faults\\Key";
const char PARENT[] = "Software\\Faults";
const std::string KEY_DIR = "registry/HKEY_CURRENT_USER/Software/Faults/Key";

// A child process running one store operation with a fault asked for; its
// exit code is the operation's status.
struct actor {
    pid_t pid;
    bool ended;
    bool killed;
    int status;
};

// Waits until the actor stops at a point or ends.
void settle(actor* a)
{
    int wait_status = 0;
    ASSERT_EQ(waitpid(a->pid, &wait_status, WUNTRACED), a->pid);
    if (WIFSTOPPED(wait_status))
        return;
    a->ended = true;
    a->killed = WIFSIGNALED(wait_status);
    a->status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

actor start(const char* fault, const std::function<int()>& operation)
{
    actor a = {fork(), false, false, -1};
    if (a.pid == 0) {
        setenv("QUILLBAY_STORE_FAULT", fault, 1);
        _exit(operation());
    }
    settle(&a);
    return a;
}

void resume(actor* a)
{
    if (a->ended)
        return;
    kill(a->pid, SIGCONT);
    settle(a);
}

int set_sz(const char* path, const std::string& name, const std::string& data)
{
    plat_key key;
    int status = plat_reg_create(PLAT_HKCU, path, &key);
    if (status != PLAT_OK)
        return status;
    status = plat_reg_set_value(key, name.c_str(), PLAT_REG_SZ, data.c_str(), (uint32_t)data.size() + 1);
    plat_reg_close(key);
    return status;
}

// The data of a string value, "<absent>" for none, "<status n>" when the
// read fails.
std::string get_sz(const char* path, const std::string& name)
{
    plat_key key;
    int status = plat_reg_open(PLAT_HKCU, path, &key);
    if (status == PLAT_NOT_FOUND)
        return "<absent>";
    if (status != PLAT_OK)
        return "<status " + std::to_string(status) + ">";
    char data[256];
    uint32_t size = sizeof data, type;
    status = plat_reg_query_value(key, name.c_str(), &type, data, &size);
    plat_reg_close(key);
    if (status == PLAT_NOT_FOUND)
        return "<absent>";
    if (status != PLAT_OK)
        return "<status " + std::to_string(status) + ">";
    return std::string(data, size > 0 ? size - 1 : 0);
}

// Every entry below folder whose name marks it as left behind: a
// temporary file, a folder an older delete hid, anything in the trash.
void find_leftovers(const std::filesystem::path& folder, std::vector<std::string>* found)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        std::string parent = folder.filename().string();
        if (name.find(".qbtmp.") != std::string::npos || name.find(".deleted.") != std::string::npos ||
            parent == ".trash")
            found->push_back(entry.path().string());
        if (entry.is_directory() && !entry.is_symlink())
            find_leftovers(entry.path(), found);
    }
}

class PosixStoreFaults : public PosixStoreDir {
protected:
    // A key of n values v0..v(n-1) = "old0".. ; 10 of them make a change
    // an appended line, 3 a rewrite of the whole file.
    void make_key(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(set_sz(KEY, "v" + std::to_string(i), "old" + std::to_string(i)), PLAT_OK);
    }
    // Every value but the one changed keeps its data; changed is old or new.
    void expect_values(int n, int changed, const std::string& new_data)
    {
        for (int i = 0; i < n; ++i) {
            std::string old_data = "old" + std::to_string(i);
            std::string got = get_sz(KEY, "v" + std::to_string(i));
            if (i == changed)
                EXPECT_TRUE(got == old_data || got == new_data) << "v" << i << ": " << got;
            else
                EXPECT_EQ(got, old_data) << "v" << i;
        }
    }
    // The next run works, the parent goes, and nothing is left behind.
    void expect_clean_after_next_run()
    {
        EXPECT_EQ(set_sz(KEY, "next", "run"), PLAT_OK);
        EXPECT_EQ(get_sz(KEY, "next"), "run");
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, KEY), PLAT_OK);
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, PARENT), PLAT_OK);
        std::vector<std::string> left;
        find_leftovers(native("registry"), &left);
        find_leftovers(native("windows"), &left);
        EXPECT_TRUE(left.empty()) << left.front();
    }
};

// A cut-off line: an append that fails part-way is cut back, a kill in
// the write leaves a line the reader does not take, and a rewrite that is
// killed before its rename leaves the old file.
TEST_F(PosixStoreFaults, FailedOrKilledWritesLeaveEveryValueOldOrNew)
{
    const struct {
        const char* fault;
        int values;
        bool reports_failure;
    } cases[] = {
        {"short-write", 10, true},                   // a full disk during an append
        {"short-write,kill:append-cut", 10, false},  // a kill in the middle of one
        {"short-write", 3, true},                    // a full disk during a rewrite
        {"kill:replace-before-rename", 3, false},    // a kill before the rename
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault + std::string(" with ") + std::to_string(c.values) + " values");
        make_key(c.values);
        actor writer = start(c.fault, [] { return set_sz(KEY, "v1", std::string(300, 'n')); });
        ASSERT_TRUE(writer.ended);
        if (c.reports_failure)
            EXPECT_NE(writer.status, PLAT_OK);
        else
            EXPECT_TRUE(writer.killed);
        expect_values(c.values, 1, std::string(300, 'n'));
        expect_clean_after_next_run();
    }
}

// What a cut line looks like to the reader, as kills have left it.
TEST_F(PosixStoreFaults, ReaderTakesNoValueFromACutLine)
{
    const struct {
        const char* file;
        const char* name;
        const char* expected;   // the value's data, or "<absent>"
    } cases[] = {
        {"\"a\"=dword:00000bb9\n\"a\"=dword:0000", "a", "\xb9\x0b"},           // a number cut short
        {"\"a\"=hex:01,02\n\"a\"=hex:03,04,0", "a", "\x01\x02"},               // a byte cut short
        {"\"a\"=\"C:\\\\\n\"b\"=\"kept\"\n", "b", "kept"},                   // a string cut after '\'
        {"\"a\"=\"x\"\n\"b\"=\"kept\"\n\"a\"=hex:05,\\", "a", "x"},           // cut after a continuation
        {"\"b\"=\"kept\"\n\"a\"=hex:03,04", "a", "<absent>"},                   // no line end
        // A last line no cut can have made counts without its line end:
        // a string closed by its quote, a whole dword.
        {"\"b\"=\"kept\"\n\"a\"=\"y\"", "a", "y"},
        {"\"b\"=\"kept\"\n\"a\"=dword:00000bb9", "a", "\xb9\x0b"},
        {"\"b\"=\"kept\"\n\"a\"=\"y\\\"", "a", "<absent>"},                    // cut after '\"'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(native("registry/HKEY_CURRENT_USER"));
        std::filesystem::create_directories(native(KEY_DIR));
        make_file(KEY_DIR + "/values.reg", c.file);
        plat_key key;
        ASSERT_EQ(plat_reg_open(PLAT_HKCU, KEY, &key), PLAT_OK);
        char data[64] = "";
        uint32_t size = sizeof data, type;
        int status = plat_reg_query_value(key, c.name, &type, data, &size);
        plat_reg_close(key);
        if (strcmp(c.expected, "<absent>") == 0) {
            EXPECT_EQ(status, PLAT_NOT_FOUND);
            continue;
        }
        ASSERT_EQ(status, PLAT_OK);
        std::string got(data, size);
        if (type == PLAT_REG_SZ)
            got.resize(got.size() - 1);
        else if (type == PLAT_REG_DWORD)
            got.resize(strlen(c.expected));
        EXPECT_EQ(got, c.expected);
    }
}

// A delete killed after it took the key away, or a hidden folder an
// older delete left: the parent can still be deleted, nothing stays.
TEST_F(PosixStoreFaults, KilledDeleteBlocksNoLaterDelete)
{
    make_key(3);
    ASSERT_EQ(set_sz("Software\\Faults\\Other", "o", "kept"), PLAT_OK);
    actor deleter = start("kill:delete-after-rename", [] { return plat_reg_delete_key(PLAT_HKCU, KEY); });
    ASSERT_TRUE(deleter.ended && deleter.killed);
    EXPECT_EQ(get_sz(KEY, "v0"), "<absent>");   // gone as a whole
    EXPECT_EQ(get_sz("Software\\Faults\\Other", "o"), "kept");

    std::filesystem::create_directories(native("registry/HKEY_CURRENT_USER/Software/Faults/.Big.deleted.1f.2/Inner"));
    EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Faults\\Other"), PLAT_OK);
    plat_key parent;
    ASSERT_EQ(plat_reg_open(PLAT_HKCU, PARENT, &parent), PLAT_OK);
    uint32_t subkeys = 99;
    EXPECT_EQ(plat_reg_query_info(parent, &subkeys, nullptr, nullptr, nullptr, nullptr), PLAT_OK);
    EXPECT_EQ(subkeys, 0u);
    plat_reg_close(parent);
    make_key(3);
    expect_clean_after_next_run();
}

// Create against delete, in both orders: a delete that reports success
// took no key made meanwhile with it; a key whose creation reports success
// can be read.
TEST_F(PosixStoreFaults, CreateAgainstDeleteLosesNothingSilently)
{
    const char* const CHILD = "Software\\Faults\\Key\\New";
    for (bool creator_first : {true, false}) {
        SCOPED_TRACE(creator_first ? "creator first" : "deleter first");
        make_key(1);
        auto create = [CHILD] { return set_sz(CHILD, "n", "made"); };
        auto remove = [] { return plat_reg_delete_key(PLAT_HKCU, KEY); };
        actor creator, deleter;
        if (creator_first) {
            creator = start("stop:create-before-mkdir,stop-on-wait", create);
            deleter = start("stop-on-wait", remove);
        } else {
            deleter = start("stop:delete-before-remove,stop-on-wait", remove);
            creator = start("stop-on-wait", create);
        }
        for (int round = 0; round < 20 && !(creator.ended && deleter.ended); ++round) {
            resume(creator_first ? &creator : &deleter);
            resume(creator_first ? &deleter : &creator);
        }
        ASSERT_TRUE(creator.ended && deleter.ended);
        EXPECT_EQ(creator.status, PLAT_OK);
        EXPECT_EQ(get_sz(CHILD, "n"), "made");
        if (deleter.status == PLAT_OK)
            EXPECT_EQ(get_sz(KEY, "v0"), "<absent>");
        else
            EXPECT_EQ(get_sz(KEY, "v0"), "old0");
        EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, CHILD), PLAT_OK);
        expect_clean_after_next_run();
    }
}

// One key created in two cases at once is one key.
TEST_F(PosixStoreFaults, TwoCasesOfOneNameMakeOneKey)
{
    actor lower = start("stop:create-before-mkdir,stop-on-wait",
                        [] { return set_sz("Software\\Faults\\Key", "a", "1"); });
    actor upper = start("stop-on-wait", [] { return set_sz("SOFTWARE\\FAULTS\\KEY", "b", "2"); });
    for (int round = 0; round < 20 && !(lower.ended && upper.ended); ++round) {
        resume(&lower);
        resume(&upper);
    }
    ASSERT_TRUE(lower.ended && upper.ended);
    EXPECT_EQ(lower.status, PLAT_OK);
    EXPECT_EQ(upper.status, PLAT_OK);
    // One folder at each level of the path.
    std::filesystem::path level = native("registry/HKEY_CURRENT_USER");
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<std::filesystem::path> keys;
        for (const auto& entry : std::filesystem::directory_iterator(level))
            if (entry.is_directory() && entry.path().filename().string()[0] != '.')
                keys.push_back(entry.path());
        ASSERT_EQ(keys.size(), 1u) << level;
        level = keys[0];
    }
    EXPECT_EQ(get_sz("software\\faults\\key", "a"), "1");
    EXPECT_EQ(get_sz("software\\faults\\key", "b"), "2");
    expect_clean_after_next_run();
}

// Value names with control bytes read back exactly.
TEST_F(PosixStoreFaults, ValueNamesWithControlBytesReadBack)
{
    const std::string names[] = {"line\nfeed", "car\rriage", "tab\tbed", "bell\x07", "\x01lead"};
    for (const std::string& name : names)
        ASSERT_EQ(set_sz(KEY, name, "data of " + name), PLAT_OK);
    for (const std::string& name : names)
        EXPECT_EQ(get_sz(KEY, name), "data of " + name);
    EXPECT_EQ(get_sz(KEY, "line"), "<absent>");
    expect_clean_after_next_run();
}

// An INI file with a byte-order mark keeps its encoding and every
// section, as the profile service keeps them.
TEST_F(PosixStoreFaults, IniFilesWithAByteOrderMarkKeepTheirEncoding)
{
    // The code page's own letter for the UTF-8 case: U+00E9 or U+8868.
    bool japanese = mb_code_page() == 932;
    std::string letter = japanese ? "\x95\x5c" : "\xe9";
    std::string letter_utf8 = japanese ? "\xe8\xa1\xa8" : "\xc3\xa9";

    std::string text = "[ModuleCmd]\r\nreturn_virtex=0\r\n[Error_Hook]\r\nExec_Flag=1\r\n";
    std::string utf16 = "\xff\xfe";
    for (char c : text)
        utf16 += std::string(1, c) + std::string(1, '\0');
    make_file("windows/dyndata.ini", utf16);
    ASSERT_EQ(plat_ini_write(windows("windows\\dyndata.ini").c_str(), "ModuleCmd", "return_virtex", "2"), PLAT_OK);
    std::string expected = "\xff\xfe";
    for (char c : std::string("[ModuleCmd]\r\nreturn_virtex=2\r\n[Error_Hook]\r\nExec_Flag=1\r\n"))
        expected += std::string(1, c) + std::string(1, '\0');
    EXPECT_EQ(read_file("windows/dyndata.ini", "<absent>"), expected);
    char block[64];
    plat_ini_read_section(windows("windows\\dyndata.ini").c_str(), "Error_Hook", block, sizeof block);
    EXPECT_STREQ(block, "Exec_Flag=1");

    make_file("windows/utf8.ini", "\xef\xbb\xbf[S]\r\nk=" + letter_utf8 + "\r\n");
    ASSERT_EQ(plat_ini_write(windows("windows\\utf8.ini").c_str(), "S", "n", letter.c_str()), PLAT_OK);
    EXPECT_EQ(read_file("windows/utf8.ini", "<absent>"),
              "\xef\xbb\xbf[S]\r\nk=" + letter_utf8 + "\r\nn=" + letter_utf8 + "\r\n");
    plat_ini_read_section(windows("windows\\utf8.ini").c_str(), "S", block, sizeof block);
    EXPECT_EQ(std::string(block), "k=" + letter);
}

// An INI file with a second name is written in place, so both names
// show the change, as under Wine.
TEST_F(PosixStoreFaults, LinkedIniFileIsWrittenInPlace)
{
    make_file("windows/dyndata.ini", "[ModuleCmd]\r\nreturn_virtex=0\r\n");
    ASSERT_EQ(link(native("windows/dyndata.ini").c_str(), native("windows/other.ini").c_str()), 0);
    ASSERT_EQ(plat_ini_write(windows("windows\\dyndata.ini").c_str(), "ModuleCmd", "return_virtex", "2"), PLAT_OK);
    EXPECT_EQ(read_file("windows/other.ini", "<absent>"), "[ModuleCmd]\r\nreturn_virtex=2\r\n");
    struct stat info;
    ASSERT_EQ(stat(native("windows/dyndata.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
}

// A writer killed while it replaces a file leaves it old, and its
// temporary file is gone after the next write.
TEST_F(PosixStoreFaults, KilledReplaceLeavesNoTemporaryFile)
{
    make_file("windows/dyndata.ini", "[ModuleCmd]\r\nreturn_virtex=0\r\n");
    std::string ini = windows("windows\\dyndata.ini");
    actor writer = start("kill:replace-before-rename",
                         [&ini] { return plat_ini_write(ini.c_str(), "ModuleCmd", "return_virtex", "2"); });
    ASSERT_TRUE(writer.ended && writer.killed);
    EXPECT_EQ(read_file("windows/dyndata.ini", "<absent>"), "[ModuleCmd]\r\nreturn_virtex=0\r\n");
    ASSERT_EQ(plat_ini_write(ini.c_str(), "Error_Hook", "Exec_Flag", "0"), PLAT_OK);
    EXPECT_EQ(read_file("windows/dyndata.ini", "<absent>"),
              "[ModuleCmd]\r\nreturn_virtex=0\r\n[Error_Hook]\r\nExec_Flag=0\r\n");
    make_key(3);
    actor setter = start("kill:replace-before-rename", [] { return set_sz(KEY, "v2", "new"); });
    ASSERT_TRUE(setter.ended && setter.killed);
    expect_values(3, 2, "new");
    expect_clean_after_next_run();
}

// The sweep after a kill knows a temporary file by its name alone: the
// target's name behind a dot, the mark, the writer's process id and a
// counter. Nothing else is taken for one, least of all a key's own file.
TEST(PosixStoreTemporaryNames, NameTellsTheWriter)
{
    struct row {
        const char* entry;
        const char* target;   // NULL: a temporary file of any target
        long writer;
    };
    const row rows[] = {
        {".values.reg.qbtmp.4242.7", "values.reg", 4242},
        {".values.reg.qbtmp.4242.7", NULL, 4242},
        {".values.reg.qbtmp.4242.7", "other.reg", 0},
        {".a.qbtmp.b.qbtmp.17.1", NULL, 17},   // a name holding the mark itself
        {".a.qbtmp.b.qbtmp.17.1", "a.qbtmp.b", 17},
        {".a.qbtmp.b.qbtmp.17.1", "a", 0},
        {"values.reg.qbtmp.4242.7", NULL, 0},   // no dot before the name
        {".qbtmp.4242.7", NULL, 0},             // no name
        {".values.reg.qbtmp.-5.1", NULL, 0},
        {".values.reg.qbtmp. 5.1", NULL, 0},
        {".values.reg.qbtmp.5", NULL, 0},       // no counter
        {".values.reg.qbtmp.0.1", NULL, 0},
        {".\x95\x5C.qbtmp.9.2", "\x95\x5C", 9},
        {"values.reg", NULL, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(store_temporary_writer(r.entry, r.target), r.writer)
            << r.entry << " of " << (r.target != NULL ? r.target : "any");
}

// A change to a values file with a second name does not show through it.
TEST_F(PosixStoreFaults, ChangeToLinkedValuesFileStaysInTheKey)
{
    make_key(10);
    make_dir("outside");
    ASSERT_EQ(link(native(KEY_DIR + "/values.reg").c_str(), native("outside/copy.reg").c_str()), 0);
    std::string before = read_file("outside/copy.reg", "<absent>");
    ASSERT_EQ(set_sz(KEY, "v1", "new"), PLAT_OK);
    EXPECT_EQ(read_file("outside/copy.reg", "<absent>"), before);
    EXPECT_EQ(get_sz(KEY, "v1"), "new");
}

// A file too large to read whole is refused with a status of its own,
// never loaded.
TEST_F(PosixStoreFaults, OversizedFilesAreRefused)
{
    make_key(1);
    for (const std::string& file : {KEY_DIR + "/values.reg", std::string("windows/big.ini")}) {
        int fd = open(native(file).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t)(65 << 20)), 0);   // sparse: costs no disk
        close(fd);
    }
    EXPECT_EQ(get_sz(KEY, "v0"), "<status " + std::to_string(PLAT_TOO_LONG) + ">");
    EXPECT_EQ(plat_ini_write(windows("windows\\big.ini").c_str(), "S", "k", "v"), PLAT_TOO_LONG);
}

// 11. A values file a person edited: a byte-order mark, a header, comments
// and a broken value. Every value the file holds is read, and a change
// writes back every line it did not change, each where it stood.
TEST_F(PosixStoreFaults, HandEditedValuesFilesAreReadWholeAndKept)
{
    const std::string mark = "\xef\xbb\xbf";
    const struct {
        const char* name;
        std::string file;
        const char* change;   // "set NAME" (to "new") or "delete NAME"
        std::vector<std::pair<const char*, const char*>> reads;   // after the change
        std::string after;    // the file after the change
    } cases[] = {
        {"a byte-order mark hides no value and stays",
         mark + "\"a\"=\"1\"\n\"b\"=\"2\"\n", "set zz",
         {{"a", "1"}, {"b", "2"}, {"zz", "new"}},
         mark + "\"a\"=\"1\"\n\"b\"=\"2\"\n\"zz\"=\"new\"\n"},
        {"a broken continuation loses only its own value",
         "\"a\"=hex:01,02,\\\n\"b\"=\"2\"\n\"c\"=\"3\"\n", "set zz",
         {{"a", "<absent>"}, {"b", "2"}, {"c", "3"}, {"zz", "new"}},
         "\"a\"=hex:01,02,\\\n\"b\"=\"2\"\n\"c\"=\"3\"\n\"zz\"=\"new\"\n"},
        {"a header and comments stay where they stood",
         "REGEDIT4\n\n; the menu\n\"b\"=\"2\"\n; about c\n\"c\"=\"3\"\n; the end\n", "set a",
         {{"a", "new"}, {"b", "2"}, {"c", "3"}},
         "REGEDIT4\n\n; the menu\n\"a\"=\"new\"\n\"b\"=\"2\"\n; about c\n\"c\"=\"3\"\n; the end\n"},
        {"the comment of a deleted value stays before what followed it",
         "\"a\"=\"1\"\n; about b\n\"b\"=\"2\"\n\"c\"=\"3\"\n", "delete b",
         {{"a", "1"}, {"b", "<absent>"}, {"c", "3"}},
         "\"a\"=\"1\"\n; about b\n\"c\"=\"3\"\n"},
        {"a comment-only file stays when its last value goes",
         "; kept\n\"a\"=\"1\"\n", "delete a", {{"a", "<absent>"}}, "; kept\n"},
        {"a person's last line gets its line end",
         "\"a\"=\"1\"\n; no line end", "set b", {{"a", "1"}, {"b", "new"}},
         "\"a\"=\"1\"\n\"b\"=\"new\"\n; no line end\n"},
        {"a last hex list without its line end is a cut and goes",
         "\"a\"=\"1\"\n\"h\"=hex:01,02", "set b", {{"a", "1"}, {"h", "<absent>"}, {"b", "new"}},
         "\"a\"=\"1\"\n\"b\"=\"new\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(native("registry/HKEY_CURRENT_USER"));
        std::filesystem::create_directories(native(KEY_DIR));
        make_file(KEY_DIR + "/values.reg", c.file);
        std::string verb = c.change, name = verb.substr(verb.find(' ') + 1);
        if (verb.compare(0, 4, "set ") == 0) {
            ASSERT_EQ(set_sz(KEY, name, "new"), PLAT_OK);
        } else {
            plat_key key;
            ASSERT_EQ(plat_reg_open(PLAT_HKCU, KEY, &key), PLAT_OK);
            EXPECT_EQ(plat_reg_delete_value(key, name.c_str()), PLAT_OK);
            plat_reg_close(key);
        }
        for (const auto& read : c.reads)
            EXPECT_EQ(get_sz(KEY, read.first), read.second) << read.first;
        EXPECT_EQ(read_file(KEY_DIR + "/values.reg", "<absent>"), c.after);
    }
}

// The exit code of a child that runs operation and then ends as a program
// does, through exit() and so through what runs at exit.
int exit_code_of(const char* fault, const std::function<int()>& operation)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv("QUILLBAY_STORE_FAULT", fault, 1);
        exit(operation());
    }
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status))
        return -1;
    return WEXITSTATUS(wait_status);
}

// 12. A disk that fails its syncs: a change whose only sync is the one at
// exit (an append to a key of many values, the first hive made in the
// registry root) ends the program with a failure, never with success.
TEST_F(PosixStoreFaults, FailedSyncAtExitIsAFailure)
{
    const int SYNC_FAILED = 74;
    // A fresh root: the hive folder is made by the first open.
    EXPECT_EQ(exit_code_of("sync-fails", [] { return get_sz(KEY, "v0") == "<absent>" ? 0 : 9; }), SYNC_FAILED);
    make_key(10);
    EXPECT_EQ(exit_code_of("sync-fails", [] { return set_sz(KEY, "v1", "new"); }), SYNC_FAILED);
    EXPECT_EQ(exit_code_of("", [] { return set_sz(KEY, "v1", "new"); }), 0);
    expect_values(10, 1, "new");
}

// 13. A lock that cannot be had: the value is not changed unlocked.
TEST_F(PosixStoreFaults, ValueChangeWithoutItsLockFails)
{
    make_key(10);
    actor setter = start("lock-fails", [] {
        plat_key key;
        if (plat_reg_open(PLAT_HKCU, KEY, &key) != PLAT_OK)
            return 9;
        int status = plat_reg_set_value(key, "v1", PLAT_REG_SZ, "new", 4);
        plat_reg_close(key);
        return status;
    });
    ASSERT_TRUE(setter.ended);
    EXPECT_EQ(setter.status, PLAT_FAILED);
    expect_values(10, -1, "");
    expect_clean_after_next_run();
}

// 14. A key renamed away by another program, with a new key made under
// its old name, is not reached by that name, though this process has just
// opened a sub-key of it: opens, writes and deletes go to the new key.
TEST_F(PosixStoreFaults, KeyRenamedAwayIsNotReachedByItsOldName)
{
    const char* A = "Software\\Faults\\P\\a";
    const char* B = "Software\\Faults\\P\\b";
    const std::string P_DIR = "registry/HKEY_CURRENT_USER/Software/Faults/P";
    ASSERT_EQ(set_sz(A, "x", "a"), PLAT_OK);
    ASSERT_EQ(set_sz(B, "x", "old b"), PLAT_OK);
    EXPECT_EQ(get_sz(A, "x"), "a");   // P is now the parent walked to last
    std::filesystem::rename(native(P_DIR), native(P_DIR + "_moved"));
    make_dir(P_DIR);

    plat_key key;
    EXPECT_EQ(plat_reg_open(PLAT_HKCU, B, &key), PLAT_NOT_FOUND);
    EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, B), PLAT_NOT_FOUND);
    ASSERT_EQ(set_sz(B, "x", "new b"), PLAT_OK);
    EXPECT_EQ(get_sz(B, "x"), "new b");
    EXPECT_EQ(get_sz("Software\\Faults\\P_moved\\b", "x"), "old b");
    EXPECT_EQ(plat_reg_delete_key(PLAT_HKCU, B), PLAT_OK);
    EXPECT_EQ(get_sz("Software\\Faults\\P_moved\\b", "x"), "old b");
    EXPECT_TRUE(std::filesystem::exists(native(P_DIR + "_moved/b")));
    EXPECT_FALSE(std::filesystem::exists(native(P_DIR + "/b")));
}

// 15. A delete that finds a sub-key made in the key's folder after it took
// the folder to the trash (by a program that does not take the key's lock)
// puts the key back and fails; a key whose name has been taken meanwhile
// cannot be put back, and is kept in the trash, where no later delete's
// sweep removes it, and the delete fails all the same.
TEST_F(PosixStoreFaults, DeleteThatCannotFinishPutsTheKeyBackOrKeepsIt)
{
    const std::string trash = "registry/HKEY_CURRENT_USER/.trash";
    for (bool name_taken : {false, true}) {
        SCOPED_TRACE(name_taken ? "name taken" : "put back");
        std::filesystem::remove_all(native("registry/HKEY_CURRENT_USER"));
        make_key(3);
        actor deleter = start("stop:delete-after-rename", [] { return plat_reg_delete_key(PLAT_HKCU, KEY); });
        ASSERT_FALSE(deleter.ended);
        std::vector<std::string> trashed;
        for (const auto& entry : std::filesystem::directory_iterator(native(trash)))
            trashed.push_back(entry.path().filename().string());
        ASSERT_EQ(trashed.size(), 1u);
        make_dir(trash + "/" + trashed[0] + "/Racer");
        if (name_taken)
            make_dir(KEY_DIR);
        resume(&deleter);
        ASSERT_TRUE(deleter.ended);
        EXPECT_EQ(deleter.status, name_taken ? PLAT_FAILED : PLAT_ACCESS_DENIED);
        // Another delete sweeps the trash.
        ASSERT_EQ(set_sz("Software\\Faults\\Other", "o", "x"), PLAT_OK);
        ASSERT_EQ(plat_reg_delete_key(PLAT_HKCU, "Software\\Faults\\Other"), PLAT_OK);
        if (name_taken) {
            EXPECT_TRUE(std::filesystem::exists(native(trash + "/kept." + trashed[0] + "/Racer")));
        } else {
            plat_key racer;
            ASSERT_EQ(plat_reg_open(PLAT_HKCU, "Software\\Faults\\Key\\Racer", &racer), PLAT_OK);
            plat_reg_close(racer);
        }
    }
}

}  // namespace
#endif
