// The registry view of the win32 backend's registry calls on 64-bit
// Windows. A program works in its own view, as Windows gives it: a 32-bit
// one finds HKLM\Software at HKLM\Software\WOW6432Node of the 64-bit view,
// while HKCU\Software is one key for both. The scenarios' registry fixture
// addresses one view whatever its own bitness instead, so that the keys a
// scenario names are the same keys for a fixture of either Windows build.
// No program of the package calls this.
#ifndef QUILLBAY_WIN32_REGISTRY_VIEW_H
#define QUILLBAY_WIN32_REGISTRY_VIEW_H
#ifdef _WIN32
#include <windows.h>

// 0 (the program's own view, the default), KEY_WOW64_64KEY or
// KEY_WOW64_32KEY: the view of every later plat_reg_open, plat_reg_create
// and plat_reg_delete_key. 32-bit Windows has one view and ignores it.
void win32_registry_view(REGSAM view);

#endif
#endif
