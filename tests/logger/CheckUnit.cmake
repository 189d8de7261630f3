# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P CheckUnit.cmake
# Installs the build into PREFIX and checks the systemd user unit: where systemd looks for it,
# naming the installed logger, the data folder ~/Corvane, a restart after a failure.
foreach(var BUILD_DIR PREFIX)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
# A second install into a prefix beside it runs at the same time: each must install a unit
# naming its own prefix.
set(besidePrefix "${PREFIX}-beside")
file(REMOVE_RECURSE "${PREFIX}" "${besidePrefix}")
execute_process(COMMAND sh -c [=["$0" --install "$1" --prefix "$2" & first=$!
                                "$0" --install "$1" --prefix "$3"; second=$?
                                wait $first; first=$?
                                [ $first = 0 ] && [ $second = 0 ]]=]
                        "${CMAKE_COMMAND}" "${BUILD_DIR}" "${PREFIX}" "${besidePrefix}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(failures "")
foreach(prefix "${PREFIX}" "${besidePrefix}")
  set(unit "${prefix}/lib/systemd/user/corvane-logger.service")
  if(NOT EXISTS "${unit}")
    string(APPEND failures "missing ${unit}\n")
    continue()
  endif()
  file(READ "${unit}" text)
  foreach(wanted
      "ExecStart=${prefix}/bin/corvane-logger --data %h/Corvane\n"
      "Restart=on-failure"
      "WantedBy=default.target")
    string(FIND "${text}" "${wanted}" at)
    if(at LESS 0)
      string(APPEND failures "${unit} lacks '${wanted}'\n")
    endif()
  endforeach()
  if(NOT EXISTS "${prefix}/bin/corvane-logger")
    string(APPEND failures "the unit's program ${prefix}/bin/corvane-logger is not installed\n")
  endif()
  # The folder's publisher beside it: after the network, reloaded by SIGHUP, restarted on failure.
  set(serveUnit "${prefix}/lib/systemd/user/corvane-serve.service")
  if(NOT EXISTS "${serveUnit}")
    string(APPEND failures "missing ${serveUnit}\n")
    continue()
  endif()
  file(READ "${serveUnit}" text)
  foreach(wanted
      "ExecStart=${prefix}/bin/corvane-serve --data %h/Corvane"
      "After=network-online.target"
      "ExecReload=/bin/kill -HUP $MAINPID"
      "Restart=on-failure")
    string(FIND "${text}" "${wanted}" at)
    if(at LESS 0)
      string(APPEND failures "${serveUnit} lacks '${wanted}'\n")
    endif()
  endforeach()
  if(NOT EXISTS "${prefix}/bin/corvane-serve")
    string(APPEND failures "the unit's program ${prefix}/bin/corvane-serve is not installed\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${besidePrefix}")

set(unit "${PREFIX}/lib/systemd/user/corvane-logger.service")
# systemd's own reading of the unit, where this machine can give one.
find_program(ANALYZE systemd-analyze)
if(ANALYZE)
  execute_process(COMMAND "${ANALYZE}" verify "${unit}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "systemd-analyze verify (${status}): ${out}")
endif()
message(STATUS "the logger's unit is installed and names ${PREFIX}/bin/corvane-logger")
