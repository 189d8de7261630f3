# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P CheckUnit.cmake
# Installs the build into PREFIX and checks the systemd user unit: where systemd looks for it,
# naming the installed logger, the data folder ~/Corvane, a restart after a failure.
foreach(var BUILD_DIR PREFIX)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(unit "${PREFIX}/lib/systemd/user/corvane-logger.service")
if(NOT EXISTS "${unit}")
  message(FATAL_ERROR "missing ${unit}")
endif()
file(READ "${unit}" text)
set(failures "")
foreach(wanted
    "ExecStart=${PREFIX}/bin/corvane-logger --data %h/Corvane"
    "Restart=on-failure"
    "WantedBy=default.target")
  string(FIND "${text}" "${wanted}" at)
  if(at LESS 0)
    string(APPEND failures "the unit lacks '${wanted}'\n")
  endif()
endforeach()
if(NOT EXISTS "${PREFIX}/bin/corvane-logger")
  string(APPEND failures "the unit's program ${PREFIX}/bin/corvane-logger is not installed\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

# systemd's own reading of the unit, where this machine can give one.
find_program(ANALYZE systemd-analyze)
if(ANALYZE)
  execute_process(COMMAND "${ANALYZE}" verify "${unit}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "systemd-analyze verify (${status}): ${out}")
endif()
message(STATUS "the logger's unit is installed and names ${PREFIX}/bin/corvane-logger")
