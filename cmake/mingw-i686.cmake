# Windows on 32-bit x86 with mingw-w64 (scripts/build-windows.sh).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LOGTALLY_MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
