# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (posix threads: Qt and
# the standard library's threads need them). The libraries built for it by
# scripts/windows/build-deps.sh sit in a prefix named by R20_WINDOWS_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER   i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  i686-w64-mingw32-windres)
set(CMAKE_AR           /usr/bin/i686-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/i686-w64-mingw32-ranlib CACHE FILEPATH "")

# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES R20_WINDOWS_DEPS)
if(NOT R20_WINDOWS_DEPS AND DEFINED ENV{R20_WINDOWS_DEPS})
  set(R20_WINDOWS_DEPS $ENV{R20_WINDOWS_DEPS})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
if(R20_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${R20_WINDOWS_DEPS}/sysroot ${R20_WINDOWS_DEPS}/qt)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives first, so no library DLL needs to travel with the module.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .lib .dll.a)
