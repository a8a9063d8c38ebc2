# Test support: GoogleTest built with the cross toolchain, one Wine prefix per
# build tree (made and warmed up by a fixture before any test), a private Xvfb.
enable_testing()

set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t})
    target_compile_options(${t} PRIVATE -w)
  endif()
endforeach()

set(EBX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the tests run in")
# A display number of this build tree's own, so parallel build trees never share an X server.
string(MD5 _ebx_dir_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_ebx_dir_hash}" 0 3 _ebx_hex)
math(EXPR EBX_DISPLAY_NUMBER "0x${_ebx_hex} % 800 + 100")
set(EBX_DISPLAY ":${EBX_DISPLAY_NUMBER}" CACHE STRING "X display the tests use")

# LANG must name an installed UTF-8 locale: Wine spells Windows file names in the Unix
# locale's character set, so Cyrillic folder names need one (C.UTF-8 is always there).
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${EBX_WINEPREFIX} WINEDEBUG=-all DISPLAY=${EBX_DISPLAY} LANG=C.UTF-8 ${EBX_WINE_LOADER}
    CACHE STRING "" FORCE)

set(EBX_WINE_ENV
    WINEPREFIX=${EBX_WINEPREFIX} WINEDEBUG=-all DISPLAY=${EBX_DISPLAY} LANG=C.UTF-8 WINELOADER=${EBX_WINE_LOADER})

add_test(NAME wine_prefix_setup
         COMMAND env ${EBX_WINE_ENV} ${CMAKE_SOURCE_DIR}/tools/harness/wine-prefix.sh up)
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME wine_prefix_teardown
         COMMAND env ${EBX_WINE_ENV} ${CMAKE_SOURCE_DIR}/tools/harness/wine-prefix.sh down)
set_tests_properties(wine_prefix_teardown PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)

# ebrodex_add_test(<name> SOURCES ... [LIBS ...] [E2E] [TIMEOUT s] [RESOURCE_LOCK name])
# One test exe, one ctest entry, run under Wine in the build tree's prefix.
function(ebrodex_add_test name)
  cmake_parse_arguments(T "E2E" "TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK;DEPENDS" ${ARGN})
  if(T_E2E AND NOT EBX_E2E)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT})
  if(T_E2E)
    set_property(TEST ${name} APPEND PROPERTY LABELS e2e)
  endif()
  if(T_RESOURCE_LOCK)
    # A running terminal's tester worker probes every COM port, the simulator's too,
    # and in its breath test it starts whatever webcam the prefix lists.
    if("kiosk" IN_LIST T_RESOURCE_LOCK)
      list(APPEND T_RESOURCE_LOCK serial_ports camera)
    endif()
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
endfunction()
