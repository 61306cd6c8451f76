# The copyright notice of every program's version information and of the
# installer; included by resources.cmake and cmake/package_win32.cmake.
set(QUILLBAY_COPYRIGHT "Copyright (C) 2026 Corve_Macro")
