# Builds the complete example of library.md as it stands there and runs the
# session shown under it: the guide's code compiles, and prints what it says.
#
# Variables: DOC (library.md), WORK_DIR, CXX, INCLUDE_DIR, LIBRARY, EXTRA_LIBS (what the library needs).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(READ ${DOC} doc)

# The program: the C++ block that begins with "// rows".
string(FIND "${doc}" "```cpp\n// rows " start)
if(start LESS 0)
  message(FATAL_ERROR "no example program in ${DOC}")
endif()
math(EXPR start "${start} + 7")
string(SUBSTRING "${doc}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} program)
file(WRITE ${WORK_DIR}/rows.cpp "${program}")
execute_process(COMMAND ${CXX} -std=c++20 -Wall -Wextra -Werror -I${INCLUDE_DIR} ${WORK_DIR}/rows.cpp ${LIBRARY} ${EXTRA_LIBS}
                        -o ${WORK_DIR}/rows
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "the example does not compile:\n${err}")
endif()

# The session: the sh block after it, "$ printf 'INPUT' | ./rows "EXPR" "NAMES""
# lines, each followed by the lines it prints.
string(SUBSTRING "${rest}" ${end} -1 rest)
string(FIND "${rest}" "```sh\n" start)
math(EXPR start "${start} + 6")
string(SUBSTRING "${rest}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} session)
string(REGEX MATCHALL "\\$ [^\n]*\n[^$]*" runs "${session}")
list(LENGTH runs count)
if(count EQUAL 0)
  message(FATAL_ERROR "no session shown under the example")
endif()
set(i 0)
foreach(run IN LISTS runs)
  if(NOT run MATCHES "^\\$ printf '([^']*)' \\| \\./rows \"([^\"]*)\" \"([^\"]*)\"\n(.*)$")
    message(FATAL_ERROR "cannot read the session line: ${run}")
  endif()
  set(expected "${CMAKE_MATCH_4}")
  set(args "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}")
  string(REPLACE "\\n" "\n" input "${CMAKE_MATCH_1}")
  math(EXPR i "${i} + 1")
  file(WRITE ${WORK_DIR}/input${i}.txt "${input}")
  execute_process(COMMAND ${WORK_DIR}/rows ${args} INPUT_FILE ${WORK_DIR}/input${i}.txt
                  OUTPUT_VARIABLE out)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${run}\nprinted:\n${out}")
  endif()
endforeach()
