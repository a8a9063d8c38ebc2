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

# The template that suites with a prefix of their own copy (ebrodex_add_test OWN_PREFIX):
# made by the set-up beside the tree's prefix, and never run in.
set(EBX_WINE_TEMPLATE ${CMAKE_BINARY_DIR}/wine-template)
set(EBX_OWN_PREFIXES ${CMAKE_BINARY_DIR}/prefixes)
# Only the end-to-end suites copy it.
if(EBX_E2E)
  set(_ebx_template_env EBX_WINE_TEMPLATE=${EBX_WINE_TEMPLATE})
endif()
add_test(NAME wine_prefix_setup
         COMMAND env ${EBX_WINE_ENV} ${_ebx_template_env} ${CMAKE_SOURCE_DIR}/tools/harness/wine-prefix.sh up)
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME wine_prefix_teardown
         COMMAND env ${EBX_WINE_ENV} ${CMAKE_SOURCE_DIR}/tools/harness/wine-prefix.sh down)
set_tests_properties(wine_prefix_teardown PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)

# Every test exe links the crash guard (tests/support/CrashGuard.cpp): an unhandled
# exception ends it with a failure code and a line naming the exception.
function(ebrodex_guard_test_exe target)
  target_link_libraries(${target} PRIVATE ebx_crash_guard)
endfunction()

# ebrodex_gtest_command(<out-var> <exe target> [args ...]): the ctest command line that runs a
# GoogleTest exe under Wine and passes only when it ends with code 0 and prints GoogleTest's
# closing "[  PASSED  ]" line (tests/support/run-gtest.sh). The caller's environment decides
# the prefix and display (the build tree's, or the suite's own: ebrodex_add_test OWN_PREFIX).
function(ebrodex_gtest_command out target)
  set(${out} ${CMAKE_SOURCE_DIR}/tests/support/run-gtest.sh ${EBX_WINE_LOADER} $<TARGET_FILE:${target}>
             --gtest_color=no ${ARGN} PARENT_SCOPE)
endfunction()

# ebrodex_add_test(<name> SOURCES ... [LIBS ...] [DEPENDS ...] [E2E] [TIMEOUT s] [RESOURCE_LOCK name ...]
#                  [SHARDS n] [OWN_PREFIX [TESTER_SIM]] [UPDATE_SERVER])
# One test exe and its ctest entry, run under Wine in the build tree's prefix and display.
# SHARDS n splits the exe's tests into n entries <name>_1of<n> ... (GoogleTest's sharding)
# that ctest runs side by side. OWN_PREFIX: each entry runs in a prefix of its own, copied
# from the template, on a display of its own (tests/support/own-prefix.sh), so it needs no
# lock against the other terminal runs; TESTER_SIM gives each its own tester simulator on
# the ports the tree's simulator serves. UPDATE_SERVER: the entries need the tests' web
# server (fixture update_server), its certificate trusted in their prefix, the tree's or
# their own. ebrodex_test_entries() names the entries.
function(ebrodex_add_test name)
  cmake_parse_arguments(T "E2E;OWN_PREFIX;TESTER_SIM;UPDATE_SERVER" "TIMEOUT;SHARDS" "SOURCES;LIBS;RESOURCE_LOCK;DEPENDS" ${ARGN})
  if(T_E2E AND NOT EBX_E2E)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  ebrodex_guard_test_exe(${name})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  ebrodex_gtest_command(command ${name})
  _ebrodex_add_entries(entries ${name} "${T_SHARDS}" "${T_OWN_PREFIX}" "${T_TESTER_SIM}" "${T_UPDATE_SERVER}"
                       ${command})
  set_property(GLOBAL PROPERTY EBX_TEST_ENTRIES_${name} ${entries})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${entries} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT})
  if(T_UPDATE_SERVER)
    set_property(TEST ${entries} APPEND PROPERTY FIXTURES_REQUIRED update_server)
  endif()
  if(T_E2E)
    # The long ones start first, so they never begin last: ctest's own times replace this
    # guess after the first run of a tree.
    set_tests_properties(${entries} PROPERTIES COST 100)
    set_property(TEST ${entries} APPEND PROPERTY LABELS e2e)
  endif()
  if(T_RESOURCE_LOCK)
    # A running terminal's tester worker probes every COM port, the simulator's too,
    # and in its breath test it starts whatever webcam the prefix lists.
    if("kiosk" IN_LIST T_RESOURCE_LOCK)
      list(APPEND T_RESOURCE_LOCK serial_ports camera)
    endif()
    set_property(TEST ${entries} APPEND PROPERTY RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
endfunction()

# ebrodex_test_entries(<out-var> <name>): the ctest entries of a test exe added with
# ebrodex_add_test (several when it is sharded), for setting properties on all of them.
function(ebrodex_test_entries out name)
  get_property(entries GLOBAL PROPERTY EBX_TEST_ENTRIES_${name})
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# The ctest entries of one test exe: one, or one per shard; in the tree's prefix, or each in
# a prefix of its own.
function(_ebrodex_add_entries out name shards own_prefix tester_sim update_server)
  set(command ${ARGN})
  if(NOT shards)
    set(shards 1)
  endif()
  if(tester_sim)
    set(prefix_options --tester-sim ${EBX_TESTER_SIM_PORTS})
  endif()
  if(update_server)
    list(APPEND prefix_options --trust-cert $<TARGET_FILE:TrustCert> ${EBX_UPDATE_SERVER_DIR}/cert.der)
  endif()
  set(entries)
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    if(shards EQUAL 1)
      set(entry ${name})
      set(shard_env)
    else()
      math(EXPR number "${index} + 1")
      set(entry ${name}_${number}of${shards})
      set(shard_env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
    endif()
    if(own_prefix)
      add_test(NAME ${entry} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/own-prefix.sh ${EBX_WINE_TEMPLATE}
                                     ${EBX_OWN_PREFIXES}/${entry} ${prefix_options} -- env ${shard_env} ${command})
    else()
      add_test(NAME ${entry} COMMAND env ${EBX_WINE_ENV} ${shard_env} ${command})
    endif()
    list(APPEND entries ${entry})
  endforeach()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()
