// The registry as a directory tree: RegOpenKeyExA and its companions over
// key directories and their values files. Names and string data cross here
// between the programs' code page and the UTF-8 of the files.
#ifndef _WIN32
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "calls/calls.h"
#include "keys/keys.h"
#include "platform.h"
#include "posix_status.h"
#include "store/store.h"
#include "text/text.h"

// An open key: its folder, its values as loaded, its sub-keys as listed, and
// where the last enumeration of values stood, so that enumerating n values
// or sub-keys costs O(n log n) and not a file read or listing each.
struct plat_key_s {
    int dir_fd;
    reg_value_cache values;
    std::vector<reg_subkey> subkeys;
    bool subkeys_listed;
    struct stat listed_stamp;
    unsigned enum_generation;
    uint32_t enum_index;
    reg_value_map::const_iterator enum_at;
};

namespace {

int open_key(plat_root root, const char* path, bool create, plat_key* key)
{
    if (key == NULL)
        return PLAT_FAILED;
    *key = NULL;
    int dir_fd;
    int status = reg_open_key_dir(root, path, create, &dir_fd, NULL, NULL);
    if (status != PLAT_OK)
        return status;
    // Every open asks for all access rights, which a key whose folder or
    // values file is read-only cannot grant.
    if (!reg_key_writable(dir_fd)) {
        calls_close(dir_fd);
        return PLAT_ACCESS_DENIED;
    }
    plat_key opened = new (std::nothrow) plat_key_s;
    if (opened == NULL) {
        calls_close(dir_fd);
        return PLAT_NO_MEMORY;
    }
    opened->dir_fd = dir_fd;
    reg_cache_init(&opened->values);
    opened->subkeys_listed = false;
    opened->enum_generation = ~0u;
    opened->enum_index = 0;
    *key = opened;
    return PLAT_OK;
}

// The sub-keys, listed again only when the folder has changed since.
int list_subkeys(plat_key key)
{
    struct stat now;
    if (calls_fstat(key->dir_fd, &now) != 0)
        return posix_status_from_errno(errno);
    if (now.st_nlink == 0)
        return PLAT_NOT_FOUND;   // the key has been deleted
    if (key->subkeys_listed && store_same_stamp(now, key->listed_stamp))
        return PLAT_OK;
    key->subkeys_listed = false;
    int status = reg_list_subkeys(key->dir_fd, &key->subkeys);
    if (status != PLAT_OK)
        return status;
    key->listed_stamp = now;
    key->subkeys_listed = true;
    return PLAT_OK;
}

// A value name as the values file holds it; NULL is the default value.
int file_name_of(const char* name, std::string* utf8)
{
    if (name == NULL || *name == '\0') {
        utf8->clear();
        return PLAT_OK;
    }
    return text_to_utf8_bytes(name, utf8);
}

// A value's data as the program sees it.
int program_data(const reg_value& value, std::string* data)
{
    if (!reg_is_string_type(value.type)) {
        *data = value.data;
        return PLAT_OK;
    }
    return text_from_utf8_bytes(value.data, data);
}

// Copies data to the caller. A string stored without its terminator is
// returned as stored, with a zero behind it when the buffer has room for
// one, as Windows does.
void copy_data(uint32_t type, const std::string& data, void* out, uint32_t capacity)
{
    memcpy(out, data.data(), data.size());
    if (reg_is_string_type(type) && !data.empty() && data.back() != '\0' && data.size() < capacity)
        ((char*)out)[data.size()] = '\0';
}

// The value named name among the key's values, brought up to date.
int find_named_value(plat_key key, const char* name, const reg_value** found)
{
    std::string wanted;
    int status = file_name_of(name, &wanted);
    if (status != PLAT_OK)
        return status;
    status = reg_cache_refresh(key->dir_fd, &key->values);
    if (status != PLAT_OK)
        return status;
    reg_value_map::const_iterator at = key->values.values.find(text_fold_key(wanted));
    if (at == key->values.values.end())
        return PLAT_NOT_FOUND;
    *found = &at->second;
    return PLAT_OK;
}

// The value at index in enumeration order: the next one after the last
// asked for is one step on, not a walk from the first.
const reg_value* value_at(plat_key key, uint32_t index)
{
    const reg_value_map& values = key->values.values;
    if (index >= values.size())
        return NULL;
    if (key->enum_generation != key->values.generation || index < key->enum_index ||
        key->enum_index > values.size()) {
        key->enum_generation = key->values.generation;
        key->enum_index = 0;
        key->enum_at = values.begin();
    }
    while (key->enum_index < index) {
        ++key->enum_at;
        ++key->enum_index;
    }
    return &key->enum_at->second;
}

}   // namespace

int plat_reg_open(plat_root root, const char* path, plat_key* key)
{
    return open_key(root, path, false, key);
}

int plat_reg_create(plat_root root, const char* path, plat_key* key)
{
    return open_key(root, path, true, key);
}

void plat_reg_close(plat_key key)
{
    if (key == NULL)
        return;
    reg_cache_release(&key->values);
    calls_close(key->dir_fd);
    delete key;
}

int plat_reg_query_value(plat_key key, const char* name, uint32_t* type,
                         void* data, uint32_t* size)
{
    if (type != NULL)
        *type = PLAT_REG_NONE;
    if (key == NULL || (data != NULL && size == NULL))
        return PLAT_FAILED;
    const reg_value* found;
    int status = find_named_value(key, name, &found);
    if (status != PLAT_OK)
        return status;
    const reg_value& value = *found;
    std::string bytes;
    status = program_data(value, &bytes);
    if (status != PLAT_OK)
        return status;
    if (type != NULL)
        *type = value.type;
    if (size == NULL)
        return PLAT_OK;
    uint32_t capacity = *size;
    *size = (uint32_t)bytes.size();
    if (data == NULL)
        return PLAT_OK;
    if (capacity < bytes.size())
        return PLAT_MORE_DATA;
    copy_data(value.type, bytes, data, capacity);
    return PLAT_OK;
}

int plat_reg_query_info(plat_key key, uint32_t* subkeys,
                        uint32_t* max_subkey_len, uint32_t* values,
                        uint32_t* max_value_name_len,
                        uint32_t* max_value_data_len)
{
    if (key == NULL)
        return PLAT_FAILED;
    // The values are loaded only when something about them is asked.
    int status = list_subkeys(key);
    if (status == PLAT_OK && (values != NULL || max_value_name_len != NULL || max_value_data_len != NULL))
        status = reg_cache_refresh(key->dir_fd, &key->values);
    if (status != PLAT_OK)
        return status;
    const std::vector<reg_subkey>& keys = key->subkeys;
    // Windows counts name lengths in UTF-16 characters and string data in
    // UTF-16 bytes, whatever the code page of the caller.
    uint32_t longest_key = 0, longest_name = 0, largest_data = 0;
    for (const reg_subkey& subkey : keys) {
        uint32_t length = (uint32_t)text_utf16_units(subkey.name);
        if (length > longest_key)
            longest_key = length;
    }
    for (const auto& entry : key->values.values) {
        const reg_value& value = entry.second;
        uint32_t length = (uint32_t)text_utf16_units(value.name);
        uint32_t bytes = reg_is_string_type(value.type) ? 2 * (uint32_t)text_utf16_units(value.data)
                                                        : (uint32_t)value.data.size();
        if (length > longest_name)
            longest_name = length;
        if (bytes > largest_data)
            largest_data = bytes;
    }
    if (subkeys != NULL) *subkeys = (uint32_t)keys.size();
    if (max_subkey_len != NULL) *max_subkey_len = longest_key;
    if (values != NULL) *values = (uint32_t)key->values.values.size();
    if (max_value_name_len != NULL) *max_value_name_len = longest_name;
    if (max_value_data_len != NULL) *max_value_data_len = largest_data;
    return PLAT_OK;
}

int plat_reg_enum_value(plat_key key, uint32_t index, char* name,
                        uint32_t* name_len, uint32_t* type, void* data,
                        uint32_t* data_len)
{
    if (key == NULL || name == NULL || name_len == NULL || (data != NULL && data_len == NULL))
        return PLAT_FAILED;
    if (*name_len > 0)
        name[0] = '\0';
    int status = reg_cache_refresh(key->dir_fd, &key->values);
    if (status != PLAT_OK)
        return status;
    const reg_value* at = value_at(key, index);
    if (at == NULL)
        return PLAT_NO_MORE_ITEMS;
    const reg_value& value = *at;
    std::string program_name, bytes;
    status = text_from_utf8_bytes(value.name, &program_name);
    if (status == PLAT_OK)
        status = program_data(value, &bytes);
    if (status != PLAT_OK)
        return status;
    // Whatever is too small, the caller learns every size it needs and
    // gets neither name nor data.
    uint32_t name_capacity = *name_len;
    uint32_t data_capacity = data_len != NULL ? *data_len : 0;
    *name_len = (uint32_t)program_name.size();
    if (data_len != NULL)
        *data_len = (uint32_t)bytes.size();
    if (type != NULL)
        *type = value.type;
    if (name_capacity < program_name.size() + 1 || (data != NULL && data_capacity < bytes.size()))
        return PLAT_MORE_DATA;
    memcpy(name, program_name.c_str(), program_name.size() + 1);
    if (data != NULL)
        copy_data(value.type, bytes, data, data_capacity);
    return PLAT_OK;
}

int plat_reg_enum_key(plat_key key, uint32_t index, char* name,
                      uint32_t* name_len)
{
    if (key == NULL || name == NULL || name_len == NULL)
        return PLAT_FAILED;
    if (*name_len > 0)
        name[0] = '\0';
    int status = list_subkeys(key);
    if (status != PLAT_OK)
        return status;
    const std::vector<reg_subkey>& keys = key->subkeys;
    if (index >= keys.size())
        return PLAT_NO_MORE_ITEMS;
    std::string program_name;
    status = text_from_utf8_bytes(keys[index].name, &program_name);
    if (status != PLAT_OK)
        return status;
    uint32_t capacity = *name_len;
    *name_len = (uint32_t)program_name.size();
    if (capacity < program_name.size() + 1)
        return PLAT_MORE_DATA;
    memcpy(name, program_name.c_str(), program_name.size() + 1);
    return PLAT_OK;
}

int plat_reg_set_value(plat_key key, const char* name, uint32_t type,
                       const void* data, uint32_t size)
{
    if (key == NULL || (data == NULL && size > 0))
        return PLAT_FAILED;
    reg_value value;
    value.type = type;
    int status = file_name_of(name, &value.name);
    if (status != PLAT_OK)
        return status;
    std::string bytes((const char*)data, data != NULL ? size : 0);
    if (reg_is_string_type(type))
        status = text_to_utf8_bytes(bytes, &value.data);
    else
        value.data = bytes;
    if (status != PLAT_OK)
        return status;
    return reg_cache_set(key->dir_fd, &key->values, value);
}

int plat_reg_delete_key(plat_root root, const char* path)
{
    return reg_delete_key(root, path);
}

int plat_reg_delete_value(plat_key key, const char* name)
{
    if (key == NULL)
        return PLAT_FAILED;
    std::string wanted;
    int status = file_name_of(name, &wanted);
    if (status != PLAT_OK)
        return status;
    return reg_cache_delete(key->dir_fd, &key->values, wanted);
}
#endif
