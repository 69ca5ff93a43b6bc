# Windows programs built on Debian with MinGW-w64 (posix threads, so that
# std::thread and std::mutex work), linked statically: no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TQ5520_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TQ5520_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQ5520_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TQ5520_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TQ5520_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Windows programs built here run under Wine: CTest and test discovery go
# through the harness that keeps the build tree's Wine prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
