# polonaise_install_man_page(<page.N>): installs a manual page of a program.
# The page's text may say @PROJECT_VERSION@ (its footer does), replaced by
# the version being built; the page is installed compressed (gzip -9n, as
# Debian wants it) into the section its name ends with.
find_program(POLONAISE_GZIP gzip)
mark_as_advanced(POLONAISE_GZIP)

function(polonaise_install_man_page source)
  get_filename_component(name ${source} NAME)
  string(REGEX MATCH "[0-9]$" section "${name}")
  if(NOT section)
    message(FATAL_ERROR "polonaise_install_man_page: ${source} does not end with its section number")
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${name})
  configure_file(${source} ${page} @ONLY)
  if(POLONAISE_GZIP)
    # -n: no name or time stamp inside, so the same page gives the same bytes.
    execute_process(COMMAND ${POLONAISE_GZIP} -9nkf ${page} RESULT_VARIABLE rc)
    if(rc)
      message(FATAL_ERROR "gzip ${page} failed: ${rc}")
    endif()
    set(page ${page}.gz)
  endif()
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
