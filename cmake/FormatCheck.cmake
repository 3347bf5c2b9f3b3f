# Checks that every C++ source of the project is as clang-format (with the
# repository's .clang-format) writes it: fails listing the files that are not.
# Variables: SOURCE_DIR, CLANG_FORMAT.
set(sources "")
foreach(dir include src app tests bench fuzz examples python/src scripts)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc)
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" lines "${err}")
  set(files "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*" "" file "${line}")
    list(APPEND files ${file})
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(JOIN files "\n  " shown)
  message(FATAL_ERROR "not formatted (clang-format -i FILE):\n  ${shown}")
endif()
