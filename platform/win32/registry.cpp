// Registry backend: the ANSI registry functions, every key opened with all
// access rights, in the program's own registry view unless a fixture chose
// one (registry_view.h). A plat_key is the HKEY itself.
#ifdef _WIN32
#include "registry_view.h"
#include "win32_status.h"

// Passes registry calls on to the ANSI API and turns its error codes into the backend's status
// values. Opening or creating a key yields the handle that the value, query and enumeration calls
// work on until plat_reg_close gives it back, while a key is deleted by root and path. chosen_view
// is shared by all of them: it is added to the access rights at open and create and picks the
// delete call, so it has to be set before the first key is opened; handles already open keep their
// view.
static REGSAM chosen_view = 0;

void win32_registry_view(REGSAM view)
{
    // Other bits are dropped, so no caller can alter the access rights through here; 0 goes back
    // to the program's own view.
    chosen_view = view & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
}

static HKEY root_key(plat_root root)
{
    return root == PLAT_HKLM ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

static const char* or_empty(const char* text)
{
    return text != NULL ? text : "";
}

int plat_reg_open(plat_root root, const char* path, plat_key* key)
{
    *key = NULL;
    HKEY opened = NULL;
    // *key is set only on success, so after a failure it is still NULL, which plat_reg_close
    // accepts.
    LONG error = RegOpenKeyExA(root_key(root), or_empty(path), 0,
                                KEY_ALL_ACCESS | chosen_view, &opened);
    if (error != ERROR_SUCCESS)
        return win32_status((DWORD)error);
    *key = (plat_key)opened;
    return PLAT_OK;
}

int plat_reg_create(plat_root root, const char* path, plat_key* key)
{
    *key = NULL;
    HKEY created = NULL;
    // A key that already exists is opened instead, and the caller is not told which of the two
    // happened.
    LONG error = RegCreateKeyExA(root_key(root), or_empty(path), 0, NULL, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS | chosen_view, NULL, &created, NULL);
    if (error != ERROR_SUCCESS)
        return win32_status((DWORD)error);
    *key = (plat_key)created;
    return PLAT_OK;
}

void plat_reg_close(plat_key key)
{
    if (key != NULL)
        RegCloseKey((HKEY)key);
}

int plat_reg_query_value(plat_key key, const char* name, uint32_t* type,
                         void* data, uint32_t* size)
{
    DWORD value_type = REG_NONE;
    // *size is the room in data on entry and the value's size on return: a 10-byte value read into
    // 4 bytes gives the more-data status with *size 10, enough to retry with.
    DWORD value_size = size != NULL ? *size : 0;
    LONG error = RegQueryValueExA((HKEY)key, name, NULL, &value_type, (BYTE*)data,
                                  size != NULL ? &value_size : NULL);
    if (type != NULL)
        *type = error == ERROR_SUCCESS || error == ERROR_MORE_DATA ? value_type : REG_NONE;
    if (size != NULL)
        *size = error == ERROR_SUCCESS || error == ERROR_MORE_DATA ? value_size : 0;
    return win32_status((DWORD)error);
}

int plat_reg_query_info(plat_key key, uint32_t* subkeys,
                        uint32_t* max_subkey_len, uint32_t* values,
                        uint32_t* max_value_name_len,
                        uint32_t* max_value_data_len)
{
    DWORD counts[5] = {0, 0, 0, 0, 0};
    LONG error = RegQueryInfoKeyA((HKEY)key, NULL, NULL, NULL, &counts[0], &counts[1], NULL,
                                  &counts[2], &counts[3], &counts[4], NULL, NULL);
    // By reference, so that the array itself is zeroed and a failed query reports no stale counts.
    if (error != ERROR_SUCCESS)
        for (DWORD& count : counts)
            count = 0;
    // In the order of counts above; the two name lengths leave out the terminator, so a buffer
    // needs one more.
    uint32_t* outputs[5] = {subkeys, max_subkey_len, values, max_value_name_len,
                            max_value_data_len};
    for (int i = 0; i < 5; ++i)
        if (outputs[i] != NULL)
            *outputs[i] = counts[i];
    return win32_status((DWORD)error);
}

int plat_reg_enum_value(plat_key key, uint32_t index, char* name,
                        uint32_t* name_len, uint32_t* type, void* data,
                        uint32_t* data_len)
{
    // Capacity with the terminator going in, length without it coming out: "abc" read with 16
    // leaves 3, so the caller must set *name_len again before each index.
    DWORD name_capacity = *name_len;
    if (name_capacity > 0)
        name[0] = '\0';
    DWORD value_type = REG_NONE;
    DWORD data_size = data_len != NULL ? *data_len : 0;
    LONG error = RegEnumValueA((HKEY)key, index, name, &name_capacity, NULL, &value_type,
                               (BYTE*)data, data_len != NULL ? &data_size : NULL);
    // Past the last index neither holds, and the lengths come back as 0.
    bool filled = error == ERROR_SUCCESS || error == ERROR_MORE_DATA;
    *name_len = filled ? name_capacity : 0;
    if (type != NULL)
        *type = filled ? value_type : REG_NONE;
    if (data_len != NULL)
        *data_len = filled ? data_size : 0;
    return win32_status((DWORD)error);
}

int plat_reg_enum_key(plat_key key, uint32_t index, char* name,
                      uint32_t* name_len)
{
    DWORD name_capacity = *name_len;
    if (name_capacity > 0)
        name[0] = '\0';
    LONG error = RegEnumKeyExA((HKEY)key, index, name, &name_capacity, NULL, NULL, NULL, NULL);
    *name_len = error == ERROR_SUCCESS || error == ERROR_MORE_DATA ? name_capacity : 0;
    return win32_status((DWORD)error);
}

int plat_reg_set_value(plat_key key, const char* name, uint32_t type,
                       const void* data, uint32_t size)
{
    LONG error = RegSetValueExA((HKEY)key, name, 0, type, (const BYTE*)data, size);
    return win32_status((DWORD)error);
}

// Only a key without subkeys can be deleted; a tree has to be emptied from the bottom up.
int plat_reg_delete_key(plat_root root, const char* path)
{
    // RegDeleteKeyA deletes in the program's own view; only a chosen view
    // needs the call that takes one.
    if (chosen_view != 0)
        return win32_status(
            (DWORD)RegDeleteKeyExA(root_key(root), or_empty(path), chosen_view, 0));
    return win32_status((DWORD)RegDeleteKeyA(root_key(root), or_empty(path)));
}

int plat_reg_delete_value(plat_key key, const char* name)
{
    return win32_status((DWORD)RegDeleteValueA((HKEY)key, name));
}
#endif
