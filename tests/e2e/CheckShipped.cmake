# cmake "-DPROGRAMS=<program>;<program>" -P CheckShipped.cmake
# What is installed must carry no test hook: no Qt Network among the libraries it loads and no
# trace of the test build's control channel (its environment variable, its local server), so
# no setting of the environment can make it listen on a socket or write where it is told.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/LoadedLibraries.cmake)
if(NOT PROGRAMS)
  message(FATAL_ERROR "PROGRAMS is not set")
endif()
set(failures "")
forbidden_libraries("${PROGRAMS}" "libQt6Network[^ \t\n]*" failures)
foreach(program ${PROGRAMS})
  file(STRINGS "${program}" hook REGEX "CORVANE_TEST_CONTROL|QLocalServer")
  if(hook)
    string(APPEND failures "${program} still carries the test control channel: ${hook}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "no test hook in ${PROGRAMS}")
