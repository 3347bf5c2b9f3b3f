# WebAssembly with Debian's Emscripten: the library, polonaise-cli.js and the
# tests, each one JavaScript file (the module inside) run by node with the
# host's files (NODERAWFS), standard input and output. Linking needs
# NODE_PATH=/usr/share/nodejs (node-acorn), as the preset wasm sets it.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# C++ exceptions (FloatingPointFault, the parser's errors) caught for real;
# the memory grows with the programs.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fexceptions -sSINGLE_FILE=1 -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sEXIT_RUNTIME=1")

set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)

# CLI11's own CMake files would put the host's /usr/include on the path.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/wasm CACHE PATH "CLI11 for WebAssembly")
