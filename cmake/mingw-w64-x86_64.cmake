# Cross-building the Windows programs on Linux with mingw-w64 (the posix thread model, so
# std::thread and std::mutex work as on Linux). Tests run through Wine as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZENTREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENTREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTREL_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The .exe files carry their runtime, so a clean Windows needs no extra DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(ZENTREL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT ZENTREL_WINE)
  find_program(ZENTREL_WINE NAMES wine64 wine)
endif()
if(ZENTREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZENTREL_WINE})
endif()
