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
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/polonaise.pc DESTINATION ${POLONAISE_PC_DIR})

# Licence and documents, where Debian keeps them.
set(POLONAISE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/polonaise)
install(FILES LICENSE DESTINATION ${POLONAISE_DOC_DIR} RENAME copyright)
install(FILES README.md CHANGELOG.md docs/language.md docs/errors.md docs/library.md
        DESTINATION ${POLONAISE_DOC_DIR})

# cpack -G DEB: one package with the window, the command line, the library,
# its headers, CMake and pkg-config files, desktop entry, icon and manual pages.
set(CPACK_PACKAGE_NAME polonaise)
set(CPACK_PACKAGE_VENDOR "The Polonaise developers")
set(CPACK_PACKAGE_CONTACT "The Polonaise developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop calculator for reverse Polish expressions with named variables\n\
(Qt 6 window, French keywords and messages, 80-bit extended reals), the\n\
polonaise-cli command line, and the expression engine as a static C++20\n\
library with its headers, CMake package (find_package(Polonaise)) and\n\
pkg-config file (polonaise.pc).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Polonaise developers")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Runtime dependencies (Qt, the C++ runtime) read from the programs by
# dpkg-shlibdeps; the static library's own dependency, the assembler that
# makes machine code, for programs built against it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(POLONAISE_NATIVE_CODE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libasmjit-dev")
endif()
# The Python module imports NumPy; the rest of the package does not need it.
if(TARGET _polonaise)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-numpy")
endif()
include(CPack)
