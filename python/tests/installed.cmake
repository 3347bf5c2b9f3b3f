# Installs the project into a scratch prefix and imports the Python package
# from there alone (not from the build tree): every file the package needs
# must be among the install rules.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
set(ENV{PYTHONPATH} ${WORK_DIR}/${PACKAGE_DIR})
execute_process(COMMAND ${PYTHON} -c [=[
import polonaise, polonaise.dask, pathlib, sys
assert pathlib.Path(polonaise.__file__).is_relative_to(sys.argv[1]), polonaise.__file__
for f in ("_polonaise.pyi", "py.typed"):
    assert (pathlib.Path(polonaise.__file__).parent / f).is_file(), f
print(polonaise.evaluate("6 y 2 + 312 / - 12 +", "x y", x=2, y=24))
]=] ${WORK_DIR}
                WORKING_DIRECTORY ${WORK_DIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc OR NOT out STREQUAL "18.0\n")
  message(FATAL_ERROR "import from the installed tree printed '${out}' (exit ${rc}): ${err}")
endif()
