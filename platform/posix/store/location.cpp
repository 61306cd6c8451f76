// Where the store lives: the registry root and the Windows directory, named
// by the environment.
#ifndef _WIN32
#include <stdlib.h>

#include "platform.h"
#include "store/store.h"

// An empty variable counts as unset, and *value is then left as it was.
static bool env_text(const char* name, std::string* value)
{
    const char* text = getenv(name);
    if (text == NULL || *text == '\0')
        return false;
    *value = text;
    return true;
}

int store_registry_root(std::string* native)
{
    if (env_text("QUILLBAY_REGISTRY", native))
        return PLAT_OK;
    // A relative path is passed over, though *native already holds it: HOME overwrites it, or the
    // clear below drops it.
    if (env_text("XDG_DATA_HOME", native) && (*native)[0] == '/') {
        *native += "/quillbay/registry";
        return PLAT_OK;
    }
    if (env_text("HOME", native)) {
        *native += "/.local/share/quillbay/registry";
        return PLAT_OK;
    }
    native->clear();
    return PLAT_NOT_FOUND;
}

int store_windows_dir(std::string* native)
{
    if (env_text("QUILLBAY_WINDIR", native))
        return PLAT_OK;
    int status = store_registry_root(native);
    if (status != PLAT_OK)
        return status;
    // Trailing slashes would hide the last component from rfind: "/a/registry/" becomes
    // "/a/registry", then "/a/windows". A lone "/" is kept and gives "/windows".
    while (native->size() > 1 && native->back() == '/')
        native->pop_back();
    size_t slash = native->rfind('/');
    if (slash == std::string::npos)
        *native = "windows";
    else
        native->replace(slash + 1, std::string::npos, "windows");
    return PLAT_OK;
}
#endif
