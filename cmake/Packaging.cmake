# pkg-config file and Debian package. Included by the top CMakeLists.txt after
# every install rule is known.

# polonaise.pc, beside the CMake package files. Its prefix is found from the
# file's own place, so an unpacked or relocated tree works as it is.
set(POLONAISE_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(POLONAISE_PC_PREFIX_FROM_PCDIR "")
  set(POLONAISE_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
  set(POLONAISE_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
  file(RELATIVE_PATH POLONAISE_PC_PREFIX_FROM_PCDIR /prefix/${POLONAISE_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" POLONAISE_PC_PREFIX_FROM_PCDIR "${POLONAISE_PC_PREFIX_FROM_PCDIR}")
  set(POLONAISE_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(POLONAISE_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# The library is static: a program that links it also links the assembler
# that makes machine code, when the build has it.
if(POLONAISE_NATIVE_CODE)
  set(POLONAISE_PC_PRIVATE_LIBS "-lasmjit")
else()
  set(POLONAISE_PC_PRIVATE_LIBS "")
endif()
configure_file(cmake/polonaise.pc.in ${CMAKE_CURRENT_BINARY_DIR}/polonaise.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/polonaise.pc DESTINATION ${POLONAISE_PC_DIR} COMPONENT Development)

# Two Debian packages, as Debian splits a program from its library: the
# component Runtime is "polonaise" (the programs, their manual pages, desktop
# entry and icon, the Python module, the documents), Development is
# "libpolonaise-dev" (headers, static library, CMake and pkg-config files).
# Each gets the licence and a changelog in its own /usr/share/doc directory.
set(POLONAISE_PACKAGE_MAINTAINER "Polonaise developers <dev@polonaise.invalid>" CACHE STRING
    "Maintainer of the Debian packages: a name and an address in angle brackets")
set(POLONAISE_RUNTIME_PACKAGE polonaise)
set(POLONAISE_DEV_PACKAGE libpolonaise-dev)

# The packages are native (no Debian revision), so changelog.gz is read as a
# Debian changelog: one entry for this version, pointing to the project's own.
string(TIMESTAMP POLONAISE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(POLONAISE_DEBIAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/debian)
foreach(package ${POLONAISE_RUNTIME_PACKAGE} ${POLONAISE_DEV_PACKAGE})
  file(WRITE ${POLONAISE_DEBIAN_DIR}/${package}/changelog
"${package} (${PROJECT_VERSION}) unstable; urgency=medium

  * Polonaise ${PROJECT_VERSION}, packaged by CPack from the project's sources.
    What each version brings: /usr/share/doc/${POLONAISE_RUNTIME_PACKAGE}/CHANGELOG.md
    in the package ${POLONAISE_RUNTIME_PACKAGE}, or CHANGELOG.md in the sources.

 -- ${POLONAISE_PACKAGE_MAINTAINER}  ${POLONAISE_CHANGELOG_DATE}
")
  set(changelog ${POLONAISE_DEBIAN_DIR}/${package}/changelog)
  if(POLONAISE_GZIP)
    execute_process(COMMAND ${POLONAISE_GZIP} -9nkf ${changelog})
    set(changelog ${changelog}.gz)
  endif()
  set(component Runtime)
  if(package STREQUAL POLONAISE_DEV_PACKAGE)
    set(component Development)
  endif()
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${package})
  install(FILES LICENSE DESTINATION ${doc_dir} RENAME copyright COMPONENT ${component})
  install(FILES ${changelog} DESTINATION ${doc_dir} COMPONENT ${component})
endforeach()
install(FILES README.md CHANGELOG.md docs/language.md docs/errors.md docs/python.md docs/cli.md docs/atelier.md
              docs/accuracy.md docs/speed.md docs/packaging.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${POLONAISE_RUNTIME_PACKAGE} COMPONENT Runtime)
install(FILES docs/library.md docs/architecture.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${POLONAISE_DEV_PACKAGE} COMPONENT Development)

# cpack -G DEB: polonaise_<version>_<arch>.deb and libpolonaise-dev_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME polonaise)
set(CPACK_PACKAGE_VENDOR "The Polonaise developers")
set(CPACK_PACKAGE_CONTACT "${POLONAISE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description starts with its own summary (below); CPack puts
# the common summary before it unless that is CPack's default, so keep that.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${POLONAISE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
# Programs and the Python module without their symbol tables.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${POLONAISE_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION math)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "reverse Polish calculator with named variables
A desktop calculator for reverse Polish expressions with named variables
(Qt 6 window, French keywords and messages, 80-bit extended reals), the
polonaise-cli command line, and the Python module polonaise, which evaluates
expressions over NumPy arrays and Dask collections.")
# Shared libraries (Qt, the C++ runtime) read from the programs by
# dpkg-shlibdeps; the Python module's interpreter and NumPy (python/).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(runtime_depends ${POLONAISE_PYTHON_DEBIAN_DEPENDS})
list(JOIN runtime_depends ", " CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS)
set(runtime_recommends)
if(TARGET polonaise_window)
  list(APPEND runtime_recommends qt6-translations-l10n) # Qt's own texts in French
endif()
list(JOIN runtime_recommends ", " CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS)
if(TARGET _polonaise)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "python3-dask, python3-distributed, python3-pandas")
endif()

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${POLONAISE_DEV_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "expression engine of the Polonaise calculator (development files)
The engine under the Polonaise calculator: it compiles reverse Polish
expressions with named variables once and evaluates them over 80-bit
extended reals. A static C++20 library with its headers, CMake package
(find_package(Polonaise)) and pkg-config file (polonaise.pc).")
# The static library's own dependency: the assembler that makes machine code,
# linked by every program built against it.
if(POLONAISE_NATIVE_CODE)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libasmjit-dev")
endif()
include(CPack)
