# The web page's npm packages (package-lock.json): installed by scripts/npm-deps when
# node_modules is missing or the lock changed, so a plain configure finds uPlot's files.
set(CORVANE_NODE_MODULES ${PROJECT_SOURCE_DIR}/node_modules)
set(CORVANE_UPLOT_DIR ${CORVANE_NODE_MODULES}/uplot)
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/npm-deps RESULT_VARIABLE npm_result)
if(NOT npm_result EQUAL 0 OR NOT EXISTS ${CORVANE_UPLOT_DIR}/dist/uPlot.iife.min.js)
  message(FATAL_ERROR "uPlot is not in ${CORVANE_UPLOT_DIR}: run scripts/install-deps (Debian's npm), then configure again")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/package-lock.json)
