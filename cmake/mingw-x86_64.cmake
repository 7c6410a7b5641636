# Windows on x86-64 with mingw-w64 (scripts/build-windows.sh).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LOGTALLY_MINGW_TARGET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
