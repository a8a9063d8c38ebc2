# The shipped 32-bit target built by clang instead of GCC, for tools/lint.sh: clang's own
# MinGW target on the installed MinGW-w64 headers and libraries and GCC's libstdc++.
# Only the product's translation units are compiled in this tree; the shipped build and
# the tests stay with cmake/toolchain-i686.cmake, whose settings this one starts from.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${EBX_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${EBX_TRIPLE})
set(CMAKE_AR /usr/bin/${EBX_TRIPLE}-ar)
set(CMAKE_RANLIB /usr/bin/${EBX_TRIPLE}-ranlib)
# clang finds the MinGW-w64 headers by itself but not GCC's libstdc++ of the posix thread model.
set(_ebx_gcc /usr/lib/gcc/${EBX_TRIPLE}/12-posix)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${_ebx_gcc}/include/c++ ${_ebx_gcc}/include/c++/${EBX_TRIPLE} ${_ebx_gcc}/include/c++/backward)
# Compiling is what this tree is for; its compiler checks need no linked program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
