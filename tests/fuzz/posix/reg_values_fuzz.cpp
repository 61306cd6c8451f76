// The registry's values files of the posix backend over arbitrary bytes.
//
// Properties: every line the parser takes formats into a line that parses
// into the same value and formats the same again; the values a values file
// loads, set one by one into an empty key and loaded again (through the
// value cache and the key's lock, as the programs load and set values),
// are the same values in the same order, and setting those again writes
// the same bytes; a loaded file holds no two values whose names differ
// only in case.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_file.h"
#include "keys/keys.h"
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
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
// that results.
static std::string save_values(const std::string& dir, int dir_fd, const std::vector<reg_value>& values)
{
    unlink((dir + "/" + REG_VALUES_FILE).c_str());
    reg_value_cache cache;
    reg_cache_init(&cache);
    for (const reg_value& value : values)
        FUZZ_CHECK(reg_cache_set(dir_fd, &cache, value) == PLAT_OK);
    reg_cache_release(&cache);
    std::string bytes;
    int status = store_read_file((dir + "/" + REG_VALUES_FILE).c_str(), &bytes);
    FUZZ_CHECK(status == PLAT_OK || (status == PLAT_NOT_FOUND && values.empty()));
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string first_dir, second_dir;
    static int first_fd = -1, second_fd = -1;
    if (first_dir.empty()) {
        first_dir = std::string(fuzz_scratch_dir()) + "first";
        second_dir = std::string(fuzz_scratch_dir()) + "second";
        mkdir(first_dir.c_str(), 0755);
        mkdir(second_dir.c_str(), 0755);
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

    std::string saved = save_values(second_dir, second_fd, loaded);
    std::vector<reg_value> reloaded = load_values(second_fd);
    FUZZ_CHECK(same_values(loaded, reloaded));
    FUZZ_CHECK(save_values(second_dir, second_fd, reloaded) == saved);
    return 0;
}
