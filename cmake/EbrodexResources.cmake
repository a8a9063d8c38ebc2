# ebrodex_exe_resources(<target> <name> <description>): the application manifest
# (Common Controls 6) and version resource of one exe, generated into the build tree.
function(ebrodex_exe_resources target name description)
  set(EBX_MANIFEST_NAME ${name})
  set(EBX_FILE_DESCRIPTION ${description})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}_generated)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/app.manifest.in ${out}/${name}.manifest @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${out}/version.rc @ONLY)
  file(WRITE ${out}/generated.rc.tmp
       "#include <windows.h>\n1 RT_MANIFEST \"${out}/${name}.manifest\"\n#include \"${out}/version.rc\"\n")
  configure_file(${out}/generated.rc.tmp ${out}/generated.rc COPYONLY)
  target_sources(${target} PRIVATE ${out}/generated.rc)
endfunction()
