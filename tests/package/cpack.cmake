# Makes the Debian packages of the build in BUILD_DIR with CPack, into
# DEBS_DIR (emptied first).
file(REMOVE_RECURSE ${DEBS_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${DEBS_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}\n${err}")
endif()
file(GLOB debs ${DEBS_DIR}/*.deb)
message(STATUS "packages: ${debs}")
