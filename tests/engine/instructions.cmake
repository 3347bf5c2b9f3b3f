# Checks that the library holds none of the instructions and calls that would
# make its results depend on the processor or on the C library: no x87
# transcendental instruction (f2xm1, fyl2x, fyl2xp1, fptan, fpatan, fsin,
# fcos, fsincos) in the library's code or in the machine code it writes for
# programs, and no call of the C library's mathematical functions.
#
#   cmake -DLIBRARY=... -DDUMP=... -DWORK=... -P instructions.cmake
find_program(OBJDUMP objdump)
find_program(NM nm)
if(NOT OBJDUMP OR NOT NM)
  message(STATUS "SKIP: objdump or nm (binutils) is missing")
  return()
endif()
set(forbidden_instructions "[ \t](f2xm1|fyl2x|fyl2xp1|fptan|fpatan|fsin|fcos|fsincos)[ \t\n]")
set(math_functions "sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|exp10|expm1|log|log2|log10|log1p|logb|pow|pow10|hypot|cbrt|tgamma|lgamma|lgamma_r|erf|erfc|sincos|j0|j1|jn|y0|y1|yn|significand")
set(forbidden_calls "[ \t]U[ \t]+(__)?(${math_functions})(f|l|f128)?(_finite)?\n")

function(check what text pattern)
  string(REGEX MATCHALL "${pattern}" found "${text}")
  if(found)
    list(REMOVE_DUPLICATES found)
    string(REPLACE "\n" "" found "${found}")
    message(FATAL_ERROR "${what}: ${found}")
  endif()
endfunction()

execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()
check("x87 transcendental instructions in the library" "${code}" "${forbidden_instructions}")
execute_process(COMMAND ${NM} -u ${LIBRARY} OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
check("calls of the C library's mathematical functions" "${undefined}\n" "${forbidden_calls}")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${DUMP} ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "NativeCode_dump failed: ${out}")
endif()
message(STATUS "${out}")
file(GLOB programs ${WORK}/*.bin)
foreach(p ${programs})
  execute_process(COMMAND ${OBJDUMP} -D -b binary -m i386:x86-64 ${p} OUTPUT_VARIABLE jit)
  check("x87 transcendental instructions in the machine code of ${p}" "${jit}" "${forbidden_instructions}")
endforeach()
list(LENGTH programs n)
message(STATUS "${n} programs' machine code and the library checked")
