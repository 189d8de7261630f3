# cmake "-DPROGRAMS=<program>;<program>" -P CheckShipped.cmake
# What is installed must carry no test hook: no Qt Network among the libraries it loads and no
# trace of the control variable the test channel once read, so no setting of the environment
# can make it listen on a socket or write where it is told.
if(NOT PROGRAMS)
  message(FATAL_ERROR "PROGRAMS is not set")
endif()
set(failures "")
foreach(program ${PROGRAMS})
  execute_process(COMMAND ldd "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE libraries ERROR_VARIABLE libraries)
  if(NOT status EQUAL 0)
    string(APPEND failures "ldd ${program} failed:\n${libraries}\n")
  elseif(libraries MATCHES "Qt6Network")
    string(APPEND failures "${program} links Qt Network\n")
  endif()
  file(STRINGS "${program}" hook REGEX "CORVANE_TEST_CONTROL|QLocalServer")
  if(hook)
    string(APPEND failures "${program} still carries the test control channel: ${hook}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "no test hook in ${PROGRAMS}")
