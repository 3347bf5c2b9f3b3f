# Builds the Debian package with CPack, unpacks it into a scratch directory
# (dpkg-deb -x, nothing installed on the machine), checks what it holds, then
# builds and runs the example consumer against the unpacked tree twice: with
# find_package(Polonaise) through CMAKE_PREFIX_PATH, and with pkg-config and a
# plain compiler command.
#
# Variables: SOURCE_DIR, BUILD_DIR, WORK_DIR, CPACK, DPKG_DEB, PKG_CONFIG, CXX,
# VERSION, and WITH_GUI / WITH_CLI (whether the programs are part of the build).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${ARGN}\nfailed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The package.
run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/cpack)
file(GLOB debs ${WORK_DIR}/cpack/*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${WORK_DIR}/cpack, found: ${debs}")
endif()
run(${DPKG_DEB} -f ${debs} Package Version Depends)
string(REGEX MATCH "Version: ([^\n]*)" _ "${out}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "package version '${CMAKE_MATCH_1}', expected ${VERSION}:\n${out}")
endif()
if(WITH_GUI AND NOT out MATCHES "Depends:[^\n]*libqt6widgets6")
  message(FATAL_ERROR "the package does not depend on Qt's widgets library:\n${out}")
endif()

set(root ${WORK_DIR}/root)
run(${DPKG_DEB} -x ${debs} ${root})
set(prefix ${root}/usr)
set(expected
    include/polonaise/Polonaise_inverse.h include/polonaise/Latin1.h
    lib/libpolonaise.a lib/cmake/Polonaise/PolonaiseConfig.cmake
    lib/cmake/Polonaise/PolonaiseConfigVersion.cmake lib/cmake/Polonaise/PolonaiseTargets.cmake
    lib/pkgconfig/polonaise.pc share/doc/polonaise/copyright)
if(WITH_CLI)
  list(APPEND expected bin/polonaise-cli)
endif()
if(WITH_GUI)
  list(APPEND expected bin/polonaise share/applications/polonaise.desktop
       share/icons/hicolor/scalable/apps/polonaise.svg)
endif()
# The manual pages of the programs whose sources carry one.
foreach(page polonaise polonaise-cli)
  if(EXISTS ${SOURCE_DIR}/docs/${page}.1)
    if(NOT EXISTS ${prefix}/share/man/man1/${page}.1 AND NOT EXISTS ${prefix}/share/man/man1/${page}.1.gz)
      message(FATAL_ERROR "the package lacks the manual page ${page}.1")
    endif()
  endif()
endforeach()
foreach(f ${expected})
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the package lacks usr/${f}")
  endif()
endforeach()

# The consumer prints the result, or the error in UTF-8.
function(check_consumer exe how)
  execute_process(COMMAND ${exe} "6 y 2 + 312 / - 12 +" "x y" "2 24" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(rc OR NOT out STREQUAL "18\n")
    message(FATAL_ERROR "${how}: the consumer printed '${out}' (exit ${rc}), expected 18")
  endif()
  execute_process(COMMAND ${exe} "1 +" "" "" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "Compilation : Dépilage excessif !\n")
    message(FATAL_ERROR "${how}: the consumer printed '${out}' (exit ${rc}) for a compile error")
  endif()
endfunction()

# With CMake: the package found must be the unpacked one.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} -L -N ${WORK_DIR}/cmake-build)
string(REGEX MATCH "Polonaise_DIR:PATH=([^\n]*)" _ "${out}")
if(NOT CMAKE_MATCH_1 STREQUAL "${prefix}/lib/cmake/Polonaise")
  message(FATAL_ERROR "CMake found Polonaise in '${CMAKE_MATCH_1}', not in the unpacked package")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
check_consumer(${WORK_DIR}/cmake-build/consumer "CMake")

# With pkg-config and a plain compiler command.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(${PKG_CONFIG} --modversion polonaise)
if(NOT out STREQUAL "${VERSION}\n")
  message(FATAL_ERROR "pkg-config reports version '${out}', expected ${VERSION}")
endif()
run(${PKG_CONFIG} --cflags --libs polonaise)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
if(NOT flags MATCHES "${root}")
  message(FATAL_ERROR "pkg-config flags do not point into the unpacked package: ${flags}")
endif()
run(${CXX} -std=c++20 -O2 ${SOURCE_DIR}/examples/consumer/main.cpp ${flags} -o ${WORK_DIR}/consumer-pc)
check_consumer(${WORK_DIR}/consumer-pc "pkg-config")
