# corvane_add_test(<name> LIBS <libs...>)
# Builds every *.cpp (and *.h) of the calling folder into one GoogleTest program and
# registers it with CTest. Widget tests run on the offscreen platform.
function(corvane_add_test name)
  cmake_parse_arguments(ARG "QT_MAIN" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # The folder's headers too, so that a test's own QObject class is seen by moc.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources} ${headers})
  if(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE corvane_test_support_qtmain)
  else()
    target_link_libraries(${name} PRIVATE corvane_test_support GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()
