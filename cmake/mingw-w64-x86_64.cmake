# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# threads flavour, which std::thread needs) and runs what it built under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENDA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUENDA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENDA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUENDA_MINGW_TRIPLE}-windres)

# Libraries come from the MinGW tree and from the folder the dependency
# script fills (libarchive, liblzma, xxHash, GoogleTest), never from the host.
set(QUENDA_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps/prefix"
    CACHE PATH "Where scripts/windows_deps.sh installed the Windows libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${QUENDA_MINGW_TRIPLE} ${QUENDA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable per program: no DLLs of the compiler's
# runtime to carry beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Programs and tests run under a Wine of the build's own (cmake/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
