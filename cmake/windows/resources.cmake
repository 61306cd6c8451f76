# Version information and an application manifest for each program of the
# Windows builds: Explorer shows the product, the description and the
# version, and the manifest runs every program asInvoker on the Windows
# versions it names.

include(${CMAKE_CURRENT_LIST_DIR}/copyright.cmake)

# The file description of each program, as Explorer shows it.
set(QUILLBAY_DESCRIPTION_ravick "Quillbay TeX run driver")
set(QUILLBAY_DESCRIPTION_logverdict "Quillbay TeX log verdict")
set(QUILLBAY_DESCRIPTION_needapps "Quillbay project requirements check")
set(QUILLBAY_DESCRIPTION_tavlet "Quillbay TeX error-edit hook")
set(QUILLBAY_DESCRIPTION_fmtmenu "Quillbay TeX format menu builder")
set(QUILLBAY_DESCRIPTION_pathforms "Quillbay path forms tool")
set(QUILLBAY_DESCRIPTION_regpurge "Quillbay registry key removal")

# quillbay_windows_resources(<target>): adds the generated .rc to a program
# that has a description above; other executables (test fixtures) get none.
function(quillbay_windows_resources target)
  if(NOT DEFINED QUILLBAY_DESCRIPTION_${target})
    return()
  endif()
  set(QB_NAME ${target})
  set(QB_DESCRIPTION "${QUILLBAY_DESCRIPTION_${target}}")
  set(QB_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  string(REPLACE "." "," QB_VERSION_COMMAS "${QB_VERSION_DOTS}")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(QB_ARCH amd64)
  else()
    set(QB_ARCH x86)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/resources)
  set(QB_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${QB_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${QB_MANIFEST})
endfunction()
