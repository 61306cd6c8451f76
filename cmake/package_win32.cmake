# Packs the 32-bit Windows build into quillbay-<version>-win32.zip: the
# seven programs laid out as they go into the macro directory (tavlet.exe in
# its tools folder) and the README for Windows users in English and
# Japanese; with MAKENSIS, also quillbay-<version>-setup.exe.
#
#   cmake -DBUILD_DIR=<i686 build dir> [-DOUTPUT_DIR=<dir>] [-DNO_BUILD=ON]
#         [-DMAKENSIS=<makensis>] -P cmake/package_win32.cmake
#
# The build directory is brought up to date first, unless NO_BUILD is set
# (the installer target, which runs inside that build). OUTPUT_DIR defaults
# to BUILD_DIR. The staged folder, BUILD_DIR/package/quillbay-<version>-win32,
# is what the installer packs.
#
# The same tree gives the same bytes: the programs carry no time stamp
# (linked with --no-insert-timestamp), the zip's entries are listed in one
# order with one date and fixed permissions, and makensis stores no file
# dates. That date is SOURCE_DATE_EPOCH when it is set, else the time of
# the last commit, else the time of the top CMakeLists.txt.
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
include("${source_dir}/cmake/windows/copyright.cmake")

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

# The date of every packed file; strip and makensis take it from
# SOURCE_DATE_EPOCH for the PE time stamps they write.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${source_dir}/CMakeLists.txt" epoch "%s" UTC)
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

# The copies lose their symbols and debug information; the build keeps
# them.
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" strip_line REGEX "^CMAKE_STRIP:")
string(REGEX REPLACE "^[^=]*=" "" strip "${strip_line}")
if(NOT strip)
  message(FATAL_ERROR "no strip program in ${BUILD_DIR}/CMakeCache.txt")
endif()
file(GLOB_RECURSE staged_programs "${stage}/*.exe")
execute_process(COMMAND "${strip}" -s ${staged_programs} RESULT_VARIABLE strip_result)
if(NOT strip_result EQUAL 0)
  message(FATAL_ERROR "stripping the programs failed")
endif()

# The README files are UTF-8 with a byte-order mark in the source tree; they
# get Windows line ends, so that every Notepad since Windows XP shows them
# right, the Japanese one also on a system whose code page is 932.
set(VERSION "${version}")
foreach(language en ja)
  configure_file("${source_dir}/installer/README.${language}.txt.in" "${stage}/README.${language}.txt"
                 @ONLY NEWLINE_STYLE CRLF)
endforeach()


# The files in one order, the folders first; zip stores the date as local
# time, so the time zone is fixed too.
file(GLOB_RECURSE packed RELATIVE "${BUILD_DIR}/package" LIST_DIRECTORIES true "${stage}/*")
list(APPEND packed "${package_name}")
list(SORT packed)
set(folders)
set(files)
foreach(entry ${packed})
  if(IS_DIRECTORY "${BUILD_DIR}/package/${entry}")
    list(APPEND folders "${entry}/")
    file(CHMOD "${BUILD_DIR}/package/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    list(APPEND files "${entry}")
    file(CHMOD "${BUILD_DIR}/package/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
execute_process(COMMAND touch -h -d "@${epoch}" ${folders} ${files}
                WORKING_DIRECTORY "${BUILD_DIR}/package" RESULT_VARIABLE touch_result)
if(NOT touch_result EQUAL 0)
  message(FATAL_ERROR "setting the dates of the packed files failed")
endif()

find_program(zip_program zip)
if(NOT zip_program)
  message(FATAL_ERROR "zip not found (Debian package zip)")
endif()
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
set(zip "${OUTPUT_DIR}/${package_name}.zip")
file(REMOVE "${zip}")
# -X: no Unix owner and no extra time fields.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
                        "${zip_program}" -q -X "${zip}" ${folders} ${files}
                WORKING_DIRECTORY "${BUILD_DIR}/package" RESULT_VARIABLE zip_result)
if(NOT zip_result EQUAL 0)
  message(FATAL_ERROR "writing ${zip} failed")
endif()
message(STATUS "wrote ${zip}")

if(NOT MAKENSIS)
  return()
endif()

# The installer's list of files, each with the SHA-1 of its content: the
# uninstaller removes a file only while it still holds what was installed.
set(list_file "${BUILD_DIR}/package/quillbay-files.nsh")
set(text "; The files of the release and the SHA-1 of each, written by cmake/package_win32.cmake.\n")
string(APPEND text "; QUILLBAY_FILES STEP: inserts the macro STEP with each name and digest.\n")
string(APPEND text "!macro QUILLBAY_FILES STEP\n")
foreach(entry ${files})
  if(entry MATCHES "[.](exe|txt)$")
    string(REPLACE "${package_name}/" "" name "${entry}")
    string(REPLACE "/" "\\" name "${name}")
    file(SHA1 "${BUILD_DIR}/package/${entry}" digest)
    string(APPEND text "  !insertmacro \${STEP} \"${name}\" \"${digest}\"\n")
  endif()
endforeach()
string(APPEND text "!macroend\n")
file(WRITE "${list_file}" "${text}")

set(setup "${OUTPUT_DIR}/quillbay-${version}-setup.exe")
execute_process(COMMAND "${MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8
                        "-DVERSION=${version}" "-DCOPYRIGHT=${QUILLBAY_COPYRIGHT}"
                        "-DSTAGE=${stage}" "-DFILES=${list_file}" "-DOUTFILE=${setup}"
                        "${source_dir}/installer/quillbay.nsi"
                RESULT_VARIABLE nsis_result)
if(NOT nsis_result EQUAL 0)
  message(FATAL_ERROR "makensis failed")
endif()
message(STATUS "wrote ${setup}")
