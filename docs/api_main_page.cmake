# Builds the API reference (the target docs: Doxygen, warnings as errors) and
# checks that its main page is the library guide GUIDE: every section title
# of the guide is on INDEX, the page's text.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target docs RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the API reference does not build (${rc})")
endif()
file(READ ${INDEX} page)
string(REGEX REPLACE "<[^>]*>" "" page "${page}")
file(STRINGS ${GUIDE} titles REGEX "^##? ")
foreach(title ${titles})
  string(REGEX REPLACE "^#+ " "" title "${title}")
  string(REPLACE "`" "" title "${title}")
  string(FIND "${page}" "${title}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the main page ${INDEX} lacks the guide's section '${title}'")
  endif()
endforeach()
