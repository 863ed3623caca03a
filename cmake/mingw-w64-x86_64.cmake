# Cross build of the 64-bit Windows plug-in with Debian's mingw-w64 (posix
# thread model):
#   cmake -S . -B build-win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The plug-in links its C++ runtime, libgcc and winpthread statically (see
# cmake/GluvaneWindows.cmake), so the library imports only KERNEL32.dll and
# msvcrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLUVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLUVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLUVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GLUVANE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the cross sysroot only; programs that run
# during the build come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${GLUVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
