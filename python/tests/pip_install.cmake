# pip install of the source tree into a fresh virtual environment that sees
# the system's packages (Debian's NumPy, setuptools and wheel), without any
# package index and without build isolation; then the module installed there
# is imported from outside the sources and run.
#
# The sources are copied first (build directories left out), so that the
# build pip does leaves the working tree as it was.
#
# Variables: SOURCE_DIR, WORK_DIR, PYTHON (the interpreter to make the
# environment from), CMAKE (the cmake the build uses), VERSION.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry ${entries})
  if(NOT entry MATCHES "^(\\.git|build.*|install.*)$")
    file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${WORK_DIR}/src)
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${ARGN}\nfailed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${PYTHON} -m venv --system-site-packages ${WORK_DIR}/venv)
set(venv_python ${WORK_DIR}/venv/bin/python)
set(ENV{CMAKE} ${CMAKE})
set(ENV{PIP_DISABLE_PIP_VERSION_CHECK} 1)
run(${venv_python} -m pip install --no-index --no-build-isolation ${WORK_DIR}/src)

run(${venv_python} -c [=[
import importlib.metadata, pathlib, sys
import polonaise, polonaise.dask
home = pathlib.Path(sys.argv[1])
assert pathlib.Path(polonaise.__file__).is_relative_to(home), polonaise.__file__
for f in ("_polonaise.pyi", "py.typed"):
    assert (pathlib.Path(polonaise.__file__).parent / f).is_file(), f
assert importlib.metadata.version("polonaise") == polonaise.__version__, importlib.metadata.version("polonaise")
assert "numpy" in importlib.metadata.requires("polonaise"), importlib.metadata.requires("polonaise")
print(polonaise.__version__, polonaise.evaluate("6 y 2 + 312 / - 12 +", "x y", x=2, y=24))
]=] ${WORK_DIR}/venv)
if(NOT out STREQUAL "${VERSION} 18.0\n")
  message(FATAL_ERROR "the module installed by pip printed '${out}', expected '${VERSION} 18.0'")
endif()
