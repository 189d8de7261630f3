# The Debian package (scripts/package): what cmake --install puts in place, under /usr, as
# dist/corvane_<version>_<arch>.deb. The version is the project's; dependencies come from
# dpkg-shlibdeps over the installed programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "household mains-electricity monitor: live circuits, daily logs, costs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Corvane listens to a small monitor that measures the current of up to
fifteen household circuits over a serial line. It shows live bars, 24-hour
traces and readouts, appends every reading to a plain-text daily log, and
replays logged days with the cost per circuit.
.
Beside the window program come corvane-logger (the same logging as a
systemd user service), corvane-report (energy and cost over any range as a
table, CSV or JSON), corvane-serve (the logs on the home network: MQTT with
Home Assistant discovery, a web page, Prometheus metrics, alerts) and
corvane-dump (a packet monitor for checking the wiring).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The window needs a platform plugin, which Qt's Gui library does not depend on itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto")
include(CPack)
