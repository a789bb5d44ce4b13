# Finds pytest, which runs the end-to-end suite, and sets Pytest_FOUND and
# ADDKVQS_PYTEST, the program's path. Debian's pytest-3 runs on the
# system's Python, the one its package is installed for.
#
# It also sets ADDKVQS_PYTEST_XDIST, whether that pytest has pytest-xdist,
# which runs a suite's tests in several processes (-n). It is asked at every
# configuration, so that installing the plugin later takes effect: pytest
# refuses -n without it, which is what is asked.
find_program(ADDKVQS_PYTEST NAMES pytest-3 pytest DOC "pytest, for the end-to-end tests")
set(ADDKVQS_PYTEST_XDIST OFF)
if(ADDKVQS_PYTEST)
  execute_process(COMMAND ${ADDKVQS_PYTEST} -n 0 --version
                  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                  RESULT_VARIABLE _pytest_xdist_status OUTPUT_QUIET ERROR_QUIET)
  if(_pytest_xdist_status EQUAL 0)
    set(ADDKVQS_PYTEST_XDIST ON)
  endif()
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Pytest REQUIRED_VARS ADDKVQS_PYTEST)
