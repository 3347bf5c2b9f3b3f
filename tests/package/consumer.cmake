# Installs the library into a scratch prefix, then configures, builds and runs
# the example consumer against it with find_package(Polonaise). (deb.cmake does
# the same from the Debian package, with pkg-config too.)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configure failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "build failed: ${rc}")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer "6 y 2 + 312 / - 12 +" "x y" "2 24"
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(rc OR NOT out STREQUAL "18\n")
  message(FATAL_ERROR "consumer printed '${out}' (exit ${rc}), expected 18")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer "1 +" "" ""
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "Compilation : Dépilage excessif !\n")
  message(FATAL_ERROR "consumer printed '${out}' (exit ${rc}), expected the error in UTF-8")
endif()
