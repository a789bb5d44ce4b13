# Looks for what building and running the tests needs, GoogleTest and
# pytest, and lists in ADDKVQS_MISSING_TEST_TOOLS those that are not there.
# A native build takes the installed GoogleTest package; a cross build has
# none for its target and builds GoogleTest from its sources, which Debian's
# googletest package puts in /usr/src (tests/CMakeLists.txt).
set(ADDKVQS_MISSING_TEST_TOOLS "")
if(CMAKE_CROSSCOMPILING)
  set(ADDKVQS_GOOGLETEST_SOURCE_DIR /usr/src/googletest
      CACHE PATH "GoogleTest sources for cross builds")
  if(NOT EXISTS ${ADDKVQS_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    list(APPEND ADDKVQS_MISSING_TEST_TOOLS
         "GoogleTest (its sources in ${ADDKVQS_GOOGLETEST_SOURCE_DIR})")
  endif()
else()
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND ADDKVQS_MISSING_TEST_TOOLS GoogleTest)
  endif()
endif()
find_package(Pytest QUIET)
if(NOT Pytest_FOUND)
  list(APPEND ADDKVQS_MISSING_TEST_TOOLS pytest)
endif()
