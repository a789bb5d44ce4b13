# Finds pytest, which runs the end-to-end suite, and sets Pytest_FOUND and
# ADDKVQS_PYTEST, the program's path. Debian's pytest-3 runs on the
# system's Python, the one its package is installed for.
find_program(ADDKVQS_PYTEST NAMES pytest-3 pytest DOC "pytest, for the end-to-end tests")
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Pytest REQUIRED_VARS ADDKVQS_PYTEST)
