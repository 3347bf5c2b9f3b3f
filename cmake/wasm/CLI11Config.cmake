# CLI11 for WebAssembly: Debian's header-only library (/usr/include/CLI) seen
# through a directory of its own, so that none of the host's other headers
# comes before Emscripten's.
set(_polonaise_cli11 ${CMAKE_BINARY_DIR}/cli11-include)
if(NOT EXISTS ${_polonaise_cli11}/CLI)
  file(MAKE_DIRECTORY ${_polonaise_cli11})
  file(CREATE_LINK /usr/include/CLI ${_polonaise_cli11}/CLI SYMBOLIC)
endif()
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_polonaise_cli11})
endif()
set(CLI11_FOUND TRUE)
