// The registry's values files of the posix backend over arbitrary bytes.
//
// Properties: every line the parser takes formats into a line that parses
// into the same value and formats the same again; the values a values file
// loads, set one by one into an empty key and loaded again (through the
// value cache and the key's lock, as the programs load and set values),
// are the same values in the same order, and setting those again writes
// the same bytes; a loaded file holds no two values whose names differ
// only in case.
//
// Kills: the input also picks one of the store's fault points that setting
// the values passes (by its last byte); the setting runs again with the
// file system in memory marked there, and the tree is then made what a
// kill at that point leaves. A fresh load of the key must give a state the
// sequence passed through: the values set before the kill, in order, never
// a mix, a value half written or a file that fails to load.
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "calls/calls.h"
#include "fuzz_check.h"
#include "fuzz_file.h"
#include "keys/keys.h"
#include "memfs.h"
#include "platform.h"
#include "store/store.h"
#include "text/text.h"

static bool same_value(const reg_value& a, const reg_value& b)
{
    return a.name == b.name && a.type == b.type && a.data == b.data;
}

static bool same_values(const std::vector<reg_value>& a, const std::vector<reg_value>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_value(a[i], b[i]))
            return false;
    return true;
}

static void check_lines(const std::string& bytes)
{
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        reg_value value;
        if (reg_parse_value(bytes.substr(start, end - start), &value)) {
            std::string line = reg_format_value(value);
            reg_value again;
            FUZZ_CHECK(reg_parse_value(line, &again));
            FUZZ_CHECK(same_value(value, again));
            FUZZ_CHECK(reg_format_value(again) == line);
        }
        start = end + 1;
    }
}

// The key folder dir, open as the programs hold a key's folder.
static int open_key_dir(const std::string& dir)
{
    int fd = calls_openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    return fd;
}

// The values of the key folder dir_fd as an open key sees them: through
// the value cache, in the order Windows enumerates them.
static std::vector<reg_value> load_values(int dir_fd)
{
    reg_value_cache cache;
    reg_cache_init(&cache);
    FUZZ_CHECK(reg_cache_refresh(dir_fd, &cache) == PLAT_OK);
    std::vector<reg_value> values;
    for (const auto& entry : cache.values)
        values.push_back(entry.second);
    reg_cache_release(&cache);
    return values;
}

// The values set one by one into the emptied key folder dir_fd, each
// under the key's lock as a program sets them; the bytes of the file
// that results. *points (may be NULL) receives the number of the store's
// fault points passed by the end of each set.
static std::string save_values(const std::string& dir, int dir_fd, const std::vector<reg_value>& values,
                               std::vector<unsigned>* points = NULL)
{
    calls_unlinkat(AT_FDCWD, (dir + "/" + REG_VALUES_FILE).c_str(), 0);
    reg_value_cache cache;
    reg_cache_init(&cache);
    unsigned start = memfs_fault_points();
    for (const reg_value& value : values) {
        FUZZ_CHECK(reg_cache_set(dir_fd, &cache, value) == PLAT_OK);
        if (points != NULL)
            points->push_back(memfs_fault_points() - start);
    }
    reg_cache_release(&cache);
    std::string bytes;
    int status = store_read_file((dir + "/" + REG_VALUES_FILE).c_str(), &bytes);
    FUZZ_CHECK(status == PLAT_OK || (status == PLAT_NOT_FOUND && values.empty()));
    return bytes;
}

// The values set again with a kill at the point-th fault point (points:
// how many the sets had passed by the end of each). What a fresh load
// finds is the values set before the one the kill fell in, or those and
// that one too: never fewer, never a mix.
static void check_kill(const std::string& dir, int dir_fd, const std::vector<reg_value>& values,
                       const std::vector<unsigned>& points, unsigned point)
{
    size_t killed_in = 0;
    while (points[killed_in] < point)
        ++killed_in;
    memfs_mark_at(point);
    save_values(dir, dir_fd, values);
    FUZZ_CHECK(memfs_go_to_mark());
    fuzz_sweep_after_kill(dir.c_str());
    std::vector<reg_value> found = load_values(dir_fd);
    FUZZ_CHECK(found.size() == killed_in || found.size() == killed_in + 1);
    std::vector<reg_value> passed(values.begin(), values.begin() + (long)found.size());
    FUZZ_CHECK(same_values(found, passed));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string first_dir, second_dir;
    static int first_fd = -1, second_fd = -1;
    if (first_dir.empty()) {
        first_dir = std::string(fuzz_scratch_dir()) + "first";
        second_dir = std::string(fuzz_scratch_dir()) + "second";
        FUZZ_CHECK(memfs_make_folders(first_dir.c_str()));
        FUZZ_CHECK(memfs_make_folders(second_dir.c_str()));
        first_fd = open_key_dir(first_dir);
        second_fd = open_key_dir(second_dir);
    }
    std::string bytes((const char*)data, size);
    check_lines(bytes);

    fuzz_write_file((std::string("first/") + REG_VALUES_FILE).c_str(), data, size);
    std::vector<reg_value> loaded = load_values(first_fd);
    for (size_t i = 0; i < loaded.size(); ++i)
        for (size_t j = i + 1; j < loaded.size(); ++j)
            FUZZ_CHECK(text_compare_nocase(loaded[i].name, loaded[j].name) != 0);

    std::vector<unsigned> points;
    std::string saved = save_values(second_dir, second_fd, loaded, &points);
    std::vector<reg_value> reloaded = load_values(second_fd);
    FUZZ_CHECK(same_values(loaded, reloaded));
    FUZZ_CHECK(save_values(second_dir, second_fd, reloaded) == saved);

    if (!points.empty() && points.back() != 0)
        check_kill(second_dir, second_fd, loaded, points, 1 + data[size - 1] % points.back());
    return 0;
}
