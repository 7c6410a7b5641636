# Cross-compiling for Windows with mingw-w64 (POSIX threads model), linked
# statically so that the programs import only Windows' own DLLs. Included by
# the toolchain file of each architecture, which sets LOGTALLY_MINGW_TARGET.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${LOGTALLY_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOGTALLY_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${LOGTALLY_MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${LOGTALLY_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The tests run under wine.
find_program(LOGTALLY_WINE NAMES wine)
if(LOGTALLY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LOGTALLY_WINE})
endif()
