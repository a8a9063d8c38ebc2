# cmake -DROOT=<source tree> -P CheckComponentIncludes.cmake
# The components (devices, database, storage, camera, update) and the framework never
# include the application, the kiosk or the setup dialog: they tell their owners through
# callbacks and interfaces of their own. The one exception is the work log, which lives in
# app/ and which every part may write to. Fails naming each include that breaks the rule.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckComponentIncludes.cmake")
endif()
set(components devices database storage camera update framework)
set(allowed app/EventLog.h)

set(broken "")
foreach(component ${components})
  file(GLOB_RECURSE sources "${ROOT}/${component}/*.h" "${ROOT}/${component}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](app|kiosk|setup)/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
      if(NOT included IN_LIST allowed)
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        list(APPEND broken "${name} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "components must not include app/, kiosk/ or setup/ (the work log aside):\n  ${text}")
endif()
message(STATUS "component includes: none from app/, kiosk/ or setup/ but the work log")
