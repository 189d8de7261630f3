# cmake "-DPROGRAMS=<program>;<program>" [-DFORBIDDEN=<regex>] -P CheckHeadless.cmake
# The programs that run without a display load neither Qt Gui nor Qt Widgets, directly or
# through another library: on a server they must start without the display libraries.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/LoadedLibraries.cmake)
set(failures "")
if(NOT FORBIDDEN)
  set(FORBIDDEN "libQt6(Gui|Widgets|OpenGL)[^ \t\n]*")
endif()
forbidden_libraries("${PROGRAMS}" "${FORBIDDEN}" failures)
if(NOT PROGRAMS OR failures)
  message(FATAL_ERROR "PROGRAMS: '${PROGRAMS}'\n${failures}")
endif()
message(STATUS "none of ${FORBIDDEN} in ${PROGRAMS}")
