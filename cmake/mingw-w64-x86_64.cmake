# Cross-build for 64-bit Windows with the posix-threads flavour of mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TUVORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TUVORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUVORA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${TUVORA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TUVORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Without -static the posix runtime imports libwinpthread-1.dll, and a plug-in
# that needs it fails to load without a word.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
