# Checks the two Debian packages made by cpack.cmake in DEBS_DIR: their fields,
# what each holds and what it must leave to the other, the manual pages, and
# the Python module of the unpacked "polonaise". Then builds and runs the
# example consumer against the unpacked "libpolonaise-dev" alone (dpkg-deb
# -x, nothing installed on the machine) twice: with find_package(Polonaise)
# through CMAKE_PREFIX_PATH, and with pkg-config and a plain compiler command.
#
# Variables: SOURCE_DIR, DEBS_DIR, WORK_DIR, DPKG_DEB, PKG_CONFIG, GZIP, CXX,
# VERSION, LIBDIR (the library's directory under the prefix), NATIVE_CODE,
# WITH_GUI / WITH_CLI / WITH_PYTHON (what the build holds) and PYTHON.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${ARGN}\nfailed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Splits a row "a%%b%%c" of the tables below into the variables named.
macro(row_fields row)
  string(REPLACE "%%" ";" _fields "${row}")
  set(_i 0)
  foreach(_var ${ARGN})
    list(GET _fields ${_i} ${_var})
    math(EXPR _i "${_i} + 1")
  endforeach()
endmacro()

set(runtime polonaise)
set(dev libpolonaise-dev)
file(GLOB debs ${DEBS_DIR}/*.deb)
foreach(package ${runtime} ${dev})
  file(GLOB ${package}_deb ${DEBS_DIR}/${package}_${VERSION}_*.deb)
  list(REMOVE_ITEM debs ${${package}_deb})
  if(NOT ${package}_deb)
    message(FATAL_ERROR "no package ${package} ${VERSION} in ${DEBS_DIR}")
  endif()
endforeach()
if(debs)
  message(FATAL_ERROR "packages besides ${runtime} and ${dev}: ${debs}")
endif()

# Fields: <package>%%<field>%%<regular expression it must match, or ! and one
# it must not>.
set(fields
    "${runtime}%%Version%%^${VERSION}$"
    "${dev}%%Version%%^${VERSION}$"
    "${runtime}%%Maintainer%%^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$"
    "${dev}%%Maintainer%%^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$"
    "${runtime}%%Section%%^math$"
    "${dev}%%Section%%^libdevel$"
    # The calculator installs without any development package.
    "${runtime}%%Depends%%!-dev"
    "${dev}%%Depends%%!(^|[ ,])polonaise([ ,(]|$)")
if(NATIVE_CODE)
  list(APPEND fields "${dev}%%Depends%%(^|, )libasmjit-dev(,|$)")
endif()
if(WITH_GUI)
  list(APPEND fields "${runtime}%%Depends%%libqt6widgets6")
endif()
if(WITH_PYTHON)
  list(APPEND fields "${runtime}%%Depends%%python3 \\(>= 3\\.[0-9]+~\\), python3 \\(<< 3\\.[0-9]+\\), python3-numpy")
endif()
foreach(check ${fields})
  row_fields("${check}" package field pattern)
  run(${DPKG_DEB} -f ${${package}_deb} ${field})
  string(STRIP "${out}" value)
  if(pattern MATCHES "^!(.*)")
    if(value MATCHES "${CMAKE_MATCH_1}")
      message(FATAL_ERROR "${package}: ${field} '${value}' matches '${CMAKE_MATCH_1}'")
    endif()
  elseif(NOT value MATCHES "${pattern}")
    message(FATAL_ERROR "${package}: ${field} '${value}' does not match '${pattern}'")
  endif()
endforeach()

foreach(package ${runtime} ${dev})
  run(${DPKG_DEB} -x ${${package}_deb} ${WORK_DIR}/${package})
endforeach()

# Contents: <package>%%<path under usr/, a glob>%%<present or absent>.
set(contents
    "${runtime}%%share/doc/${runtime}/copyright%%present"
    "${runtime}%%share/doc/${runtime}/changelog.gz%%present"
    "${runtime}%%share/doc/${runtime}/python.md%%present"
    "${runtime}%%share/doc/${runtime}/language.md%%present"
    "${runtime}%%share/doc/${runtime}/errors.md%%present"
    "${runtime}%%share/doc/${runtime}/cli.md%%present"
    "${runtime}%%share/doc/${runtime}/packaging.md%%present"
    "${runtime}%%include/*%%absent"
    "${runtime}%%${LIBDIR}/*.a%%absent"
    "${runtime}%%${LIBDIR}/cmake/*%%absent"
    "${runtime}%%${LIBDIR}/pkgconfig/*%%absent"
    "${dev}%%include/polonaise/Polonaise_inverse.h%%present"
    "${dev}%%include/polonaise/Latin1.h%%present"
    "${dev}%%${LIBDIR}/libpolonaise.a%%present"
    "${dev}%%${LIBDIR}/cmake/Polonaise/PolonaiseConfig.cmake%%present"
    "${dev}%%${LIBDIR}/cmake/Polonaise/PolonaiseConfigVersion.cmake%%present"
    "${dev}%%${LIBDIR}/cmake/Polonaise/PolonaiseTargets.cmake%%present"
    "${dev}%%${LIBDIR}/pkgconfig/polonaise.pc%%present"
    "${dev}%%share/doc/${dev}/copyright%%present"
    "${dev}%%share/doc/${dev}/changelog.gz%%present"
    "${dev}%%share/doc/${dev}/library.md%%present"
    "${dev}%%bin/*%%absent"
    "${dev}%%share/man/*%%absent"
    "${dev}%%lib/python3*%%absent")
if(WITH_CLI)
  list(APPEND contents "${runtime}%%bin/polonaise-cli%%present" "${runtime}%%share/man/man1/polonaise-cli.1.gz%%present")
endif()
if(WITH_GUI)
  list(APPEND contents "${runtime}%%bin/polonaise%%present" "${runtime}%%share/man/man1/polonaise.1.gz%%present"
       "${runtime}%%share/applications/polonaise.desktop%%present"
       "${runtime}%%share/icons/hicolor/scalable/apps/polonaise.svg%%present"
       "${runtime}%%bin/polonaise-atelier%%present" "${runtime}%%share/man/man1/polonaise-atelier.1.gz%%present"
       "${runtime}%%share/applications/polonaise-atelier.desktop%%present"
       "${runtime}%%share/icons/hicolor/scalable/apps/polonaise-atelier.svg%%present")
endif()
if(WITH_PYTHON)
  list(APPEND contents "${runtime}%%lib/python3/dist-packages/polonaise/__init__.py%%present"
       "${runtime}%%lib/python3/dist-packages/polonaise/_polonaise.*.so%%present")
endif()
foreach(check ${contents})
  row_fields("${check}" package path expect)
  file(GLOB found ${WORK_DIR}/${package}/usr/${path})
  if(expect STREQUAL "present" AND NOT found)
    message(FATAL_ERROR "${package} lacks usr/${path}")
  elseif(expect STREQUAL "absent" AND found)
    message(FATAL_ERROR "${package} holds usr/${path}, which it must not: ${found}")
  endif()
endforeach()

# The manual pages, in French, give the version being built.
file(GLOB pages ${WORK_DIR}/${runtime}/usr/share/man/man1/*)
foreach(page ${pages})
  run(${GZIP} -dc ${page})
  string(REGEX MATCH "\n?\\.TH [^\n]*" th "${out}")
  if(NOT th MATCHES "\"Polonaise ${VERSION}\"")
    message(FATAL_ERROR "${page}: the title line '${th}' does not give Polonaise ${VERSION}")
  endif()
  if(out MATCHES "@[A-Za-z_]+@" OR NOT out MATCHES "\n\\.SH NOM\n")
    message(FATAL_ERROR "${page}: a placeholder left, or no French section NOM")
  endif()
endforeach()

# The Python module, stripped, still imports and runs.
if(WITH_PYTHON)
  set(ENV{PYTHONPATH} ${WORK_DIR}/${runtime}/usr/lib/python3/dist-packages)
  run(${PYTHON} -c [=[
import polonaise
print(polonaise.__version__, polonaise.evaluate("6 y 2 + 312 / - 12 +", "x y", x=2, y=24))
]=])
  if(NOT out STREQUAL "${VERSION} 18.0\n")
    message(FATAL_ERROR "the packaged Python module printed '${out}', expected '${VERSION} 18.0'")
  endif()
  unset(ENV{PYTHONPATH})
endif()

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

# With CMake: the package found must be the unpacked development package.
set(root ${WORK_DIR}/${dev})
set(prefix ${root}/usr)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} -L -N ${WORK_DIR}/cmake-build)
string(REGEX MATCH "Polonaise_DIR:PATH=([^\n]*)" _ "${out}")
if(NOT CMAKE_MATCH_1 STREQUAL "${prefix}/${LIBDIR}/cmake/Polonaise")
  message(FATAL_ERROR "CMake found Polonaise in '${CMAKE_MATCH_1}', not in the unpacked package")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
check_consumer(${WORK_DIR}/cmake-build/consumer "CMake")

# With pkg-config and a plain compiler command.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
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
