# Packs the 32-bit Windows build into quillbay-<version>-win32.zip: the
# seven programs laid out as they go into the macro directory (tavlet.exe in
# its tools folder) and the README for Windows users in English and
# Japanese.
#
#   cmake -DBUILD_DIR=<i686 build dir> [-DOUTPUT_DIR=<dir>] [-DNO_BUILD=ON] -P cmake/package_win32.cmake
#
# The build directory is brought up to date first, unless NO_BUILD is set
# (the installer target, which runs inside that build). OUTPUT_DIR defaults
# to BUILD_DIR. The staged folder, BUILD_DIR/package/quillbay-<version>-win32,
# is what the installer packs.
cmake_minimum_required(VERSION 3.20)

if(NOT BUILD_DIR)
  message(FATAL_ERROR "BUILD_DIR must name a build configured with cmake/toolchain-i686-w64-mingw32.cmake")
endif()
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
if(NOT OUTPUT_DIR)
  set(OUTPUT_DIR "${BUILD_DIR}")
endif()
get_filename_component(OUTPUT_DIR "${OUTPUT_DIR}" ABSOLUTE)
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The version is the one project() declares.
file(STRINGS "${source_dir}/CMakeLists.txt" project_line REGEX "^project\\(Quillbay VERSION ")
string(REGEX MATCH "VERSION ([0-9.]+)" _ "${project_line}")
set(version "${CMAKE_MATCH_1}")
if(NOT version)
  message(FATAL_ERROR "no project version in ${source_dir}/CMakeLists.txt")
endif()

# Only a 32-bit build goes into the package: the programs are made for
# 32-bit Windows.
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" processor_line REGEX "^CMAKE_TOOLCHAIN_FILE:")
if(NOT processor_line MATCHES "i686")
  message(FATAL_ERROR "${BUILD_DIR} is not the i686 build (${processor_line})")
endif()

if(NOT NO_BUILD)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" -j2 RESULT_VARIABLE build_result)
  if(NOT build_result EQUAL 0)
    message(FATAL_ERROR "building ${BUILD_DIR} failed")
  endif()
endif()

set(package_name "quillbay-${version}-win32")
set(stage "${BUILD_DIR}/package/${package_name}")
file(REMOVE_RECURSE "${BUILD_DIR}/package")
file(MAKE_DIRECTORY "${stage}/tools")

foreach(program ravick logverdict needapps fmtmenu pathforms regpurge tavlet)
  set(exe "${BUILD_DIR}/bin/${program}.exe")
  if(NOT EXISTS "${exe}")
    message(FATAL_ERROR "${exe} is missing; every program must be built before packaging")
  endif()
  if(program STREQUAL "tavlet")
    file(COPY "${exe}" DESTINATION "${stage}/tools")
  else()
    file(COPY "${exe}" DESTINATION "${stage}")
  endif()
endforeach()

# The copies lose their debug information; the build keeps it.
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" strip_line REGEX "^CMAKE_STRIP:")
string(REGEX REPLACE "^[^=]*=" "" strip "${strip_line}")
if(strip)
  file(GLOB_RECURSE staged_programs "${stage}/*.exe")
  execute_process(COMMAND "${strip}" --strip-debug ${staged_programs} RESULT_VARIABLE strip_result)
  if(NOT strip_result EQUAL 0)
    message(FATAL_ERROR "stripping the programs failed")
  endif()
endif()

# The README files are UTF-8 with a byte-order mark in the source tree; they
# get Windows line ends, so that every Notepad since Windows XP shows them
# right, the Japanese one also on a system whose code page is 932.
set(VERSION "${version}")
foreach(language en ja)
  configure_file("${source_dir}/installer/README.${language}.txt.in" "${stage}/README.${language}.txt"
                 @ONLY NEWLINE_STYLE CRLF)
endforeach()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
set(zip "${OUTPUT_DIR}/${package_name}.zip")
file(REMOVE "${zip}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip "${package_name}"
                WORKING_DIRECTORY "${BUILD_DIR}/package" RESULT_VARIABLE zip_result)
if(NOT zip_result EQUAL 0)
  message(FATAL_ERROR "writing ${zip} failed")
endif()
message(STATUS "wrote ${zip}")
