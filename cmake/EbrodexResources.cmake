# ebrodex_exe_resources(<target> <name> <description> [VERSION <major.minor.patch>]): the
# application manifest (Common Controls 6) and version resource of one exe, generated into
# the build tree; the version is the project's unless given.
function(ebrodex_exe_resources target name description)
  cmake_parse_arguments(R "" "VERSION" "" ${ARGN})
  if(R_VERSION)
    set(PROJECT_VERSION ${R_VERSION})
    string(REPLACE "." ";" _parts ${R_VERSION})
    list(GET _parts 0 PROJECT_VERSION_MAJOR)
    list(GET _parts 1 PROJECT_VERSION_MINOR)
    list(GET _parts 2 PROJECT_VERSION_PATCH)
  endif()
  set(EBX_MANIFEST_NAME ${name})
  set(EBX_FILE_DESCRIPTION ${description})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/app.manifest.in ${out}/${name}.manifest @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${out}/version.rc @ONLY)
  file(WRITE ${out}/generated.rc.tmp
       "#include <windows.h>\n1 RT_MANIFEST \"${out}/${name}.manifest\"\n#include \"${out}/version.rc\"\n")
  configure_file(${out}/generated.rc.tmp ${out}/generated.rc COPYONLY)
  target_sources(${target} PRIVATE ${out}/generated.rc)
endfunction()
