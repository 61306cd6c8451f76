// The in-memory stand-ins of the backend's registry and message box.
#include "fake_registry.h"

#include <string.h>

#include <map>

// Allocated by plat_reg_open and deleted by plat_reg_close. It carries the full path because the
// query and enumeration functions get only the handle and look up children and planned failures by
// path.
struct plat_key_s {
    std::string path;   // with its root: "HKCU\..."
};

namespace {

// A key and its children need not be neighbours here: '2' sorts before the backslash, so A2 stands
// between A and A\B.
std::set<std::string> keys;   // full paths with root, in enumeration order
std::set<std::string> open_failures, query_failures, delete_failures;
std::set<std::pair<std::string, unsigned>> enum_failures;
std::map<std::string, unsigned> overcounts;
std::map<std::string, std::vector<std::string>> enumerated_names;
std::vector<std::string> calls;
int open_count = 0;
// The highest value open_count has reached since the last reset.
int open_peak = 0;

// An empty path gives the bare root without a trailing backslash, the form in which add() stores
// it.
std::string with_root(plat_root root, const char* path)
{
    std::string full = root == PLAT_HKCU ? "HKCU" : "HKLM";
    if (path[0] != '\0')
        full += std::string("\\") + path;
    return full;
}

// Finds the direct sub-keys by scanning all keys. For HKCU\A the prefix is HKCU\A\, so HKCU\A2
// does not match, HKCU\A\B gives B, and HKCU\A\B\C is dropped for its further backslash.
std::vector<std::string> children(const std::string& key)
{
    std::vector<std::string> names;
    const std::string prefix = key + "\\";
    for (const std::string& other : keys)
        if (other.compare(0, prefix.size(), prefix) == 0 &&
            other.find('\\', prefix.size()) == std::string::npos)
            names.push_back(other.substr(prefix.size()));
    // Planned names come after the real ones, so they do not shift the indexes of real sub-keys.
    auto odd = enumerated_names.find(key);
    if (odd != enumerated_names.end())
        names.insert(names.end(), odd->second.begin(), odd->second.end());
    return names;
}

}  // namespace

namespace fake_registry {

void reset()
{
    keys.clear();
    open_failures.clear();
    query_failures.clear();
    delete_failures.clear();
    enum_failures.clear();
    overcounts.clear();
    enumerated_names.clear();
    calls.clear();
    open_count = open_peak = 0;
}

void add(const std::string& key)
{
    // Cuts the path at each backslash: HKCU\A\B first adds HKCU, then HKCU\A. Lookups are by exact
    // path, so a parent that was not stored could not be opened.
    for (size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1))
        keys.insert(key.substr(0, at));
    keys.insert(key);
}

bool exists(const std::string& key) { return keys.count(key) != 0; }
std::set<std::string> all_keys() { return keys; }
void fail_open(const std::string& key) { open_failures.insert(key); }
void fail_query(const std::string& key) { query_failures.insert(key); }
void fail_delete(const std::string& key) { delete_failures.insert(key); }
void fail_enum(const std::string& key, unsigned index) { enum_failures.insert({key, index}); }
void overcount(const std::string& key, unsigned extra) { overcounts[key] = extra; }
void add_enumerated_name(const std::string& key, const std::string& name)
{
    enumerated_names[key].push_back(name);
}
const std::vector<std::string>& log() { return calls; }
int most_open() { return open_peak; }
int open_now() { return open_count; }

}  // namespace fake_registry

int plat_reg_open(plat_root root, const char* path, plat_key* key)
{
    *key = NULL;
    std::string full = with_root(root, path);
    // Logged before the outcome is known, so a refused open shows in the log too, with no close to
    // match it.
    calls.push_back("open " + full);
    if (!keys.count(full) || open_failures.count(full))
        return PLAT_NOT_FOUND;
    *key = new plat_key_s{full};
    // The count is raised before the comparison, so the peak includes the key just opened.
    open_peak = std::max(open_peak, ++open_count);
    return PLAT_OK;
}

void plat_reg_close(plat_key key)
{
    calls.push_back("close " + key->path);
    --open_count;
    delete key;
}

int plat_reg_query_info(plat_key key, uint32_t* subkeys, uint32_t* max_subkey_len, uint32_t* values,
                        uint32_t* max_value_name_len, uint32_t* max_value_data_len)
{
    if (query_failures.count(key->path))
        return PLAT_ACCESS_DENIED;
    std::vector<std::string> names = children(key->path);
    size_t longest = 0;
    for (const std::string& name : names)
        longest = std::max(longest, name.size());
    // A key without a planned overcount gets a zero entry here and reports its true number.
    if (subkeys)
        *subkeys = (uint32_t)(names.size() + overcounts[key->path]);
    if (max_subkey_len)
        *max_subkey_len = (uint32_t)longest;
    if (values)
        *values = 0;
    if (max_value_name_len)
        *max_value_name_len = 0;
    if (max_value_data_len)
        *max_value_data_len = 0;
    return PLAT_OK;
}

// A failing call leaves the slot holding junk, as the real call may.
int plat_reg_enum_key(plat_key key, uint32_t index, char* name, uint32_t* name_len)
{
    // The list is built anew on each call, so deleting a sub-key moves the later ones down by one
    // index.
    std::vector<std::string> names = children(key->path);
    // Tested before the range check, so a failure can also be planned for an index past the last
    // sub-key.
    if (enum_failures.count({key->path, index})) {
        memset(name, 'X', *name_len);
        return PLAT_MORE_DATA;
    }
    if (index >= names.size()) {
        memset(name, 'Y', *name_len);
        return PLAT_NO_MORE_ITEMS;
    }
    // On entry name_len is the capacity with room for the terminator; on success it becomes the
    // length without it. The name B needs a capacity of 2 and returns 1.
    if (names[index].size() + 1 > *name_len)
        return PLAT_MORE_DATA;
    memcpy(name, names[index].c_str(), names[index].size() + 1);
    *name_len = (uint32_t)names[index].size();
    return PLAT_OK;
}

int plat_reg_delete_key(plat_root root, const char* path)
{
    std::string full = with_root(root, path);
    calls.push_back("delete " + full);
    if (!keys.count(full))
        return PLAT_NOT_FOUND;
    // Names added by add_enumerated_name count as children too, so a key holding one can never be
    // deleted; other keys must be emptied from the bottom up.
    if (delete_failures.count(full) || !children(full).empty())
        return PLAT_ACCESS_DENIED;
    keys.erase(full);
    return PLAT_OK;
}

void plat_message_box(const char* text)
{
    calls.push_back(std::string("box ") + text);
}

// The rest of the registry and output functions, never called by regpurge;
// they are here so that the backend's versions are not linked beside these.
int plat_reg_create(plat_root, const char*, plat_key* key) { *key = NULL; return PLAT_FAILED; }
int plat_reg_query_value(plat_key, const char*, uint32_t*, void*, uint32_t*) { return PLAT_FAILED; }
int plat_reg_enum_value(plat_key, uint32_t, char*, uint32_t*, uint32_t*, void*, uint32_t*) { return PLAT_FAILED; }
int plat_reg_set_value(plat_key, const char*, uint32_t, const void*, uint32_t) { return PLAT_FAILED; }
int plat_reg_delete_value(plat_key, const char*) { return PLAT_FAILED; }
void plat_write_stdout(const char*) {}
void plat_write_stderr(const char*) {}
