# cmake -DLIST=<files.txt> -DSTAGE=<folder> -DVERSION=<x.y.z> -DLINK=<address> -DNSH=<files.nsh>
#       -DZIP=<archive> -P Stage.cmake
# Lays the program folder out as it is installed: every "<name in the folder>=<built file>"
# line of LIST, and the "\Version" file; writes the installer's file list and the zip.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(STRINGS "${LIST}" lines)
set(names)
set(dirs)
foreach(line IN LISTS lines)
  string(FIND "${line}" "=" eq)
  string(SUBSTRING "${line}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${line}" ${from} -1 source)
  get_filename_component(dir "${name}" DIRECTORY)
  if(dir AND NOT dir IN_LIST dirs)
    list(APPEND dirs "${dir}")
    file(MAKE_DIRECTORY "${STAGE}/${dir}")
  endif()
  file(COPY_FILE "${source}" "${STAGE}/${name}")
  list(APPEND names "${name}")
endforeach()

# An INI file read in the ANSI code page: the version and the address are plain ASCII.
file(WRITE "${STAGE}/Version" "[Product]\r\nBuild=${VERSION}\r\nLink=${LINK}\r\n")
list(APPEND names Version)

set(nsh "; Generated: the folders and files the installer places and the uninstaller removes.\n")
foreach(dir IN LISTS dirs)
  string(REPLACE "/" "\\" dir "${dir}")
  string(APPEND nsh "\${EBX_DIR} \"${dir}\"\n")
endforeach()
foreach(name IN LISTS names)
  string(REPLACE "/" "\\" windowsName "${name}")
  string(APPEND nsh "\${EBX_FILE} \"${windowsName}\"\n")
endforeach()
file(WRITE "${NSH}" "${nsh}")

get_filename_component(stageName "${STAGE}" NAME)
get_filename_component(stageParent "${STAGE}" DIRECTORY)
list(TRANSFORM names PREPEND "${stageName}/")
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip ${names}
                WORKING_DIRECTORY "${stageParent}" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "zip failed: ${zipped}")
endif()
