# The Debian package, made by CPack from the install rules:
#   cpack -G DEB --config <build>/CPackConfig.cmake     (scripts/package does it)
#
# CPack's DEB generator packs exactly what `cmake --install` installs, so the
# package and an install by hand share one description of the layout, and
# the package is made from the tree that was built and tested, without a
# second build. dpkg-shlibdeps finds the libraries the programs need; the
# packages they use at run time but do not link are listed here.

# The homepage is the one the AppStream data names, so it is written once.
file(STRINGS ${BRINDLEMOOR_ASSETS_DIR}/${BRINDLEMOOR_METAINFO} BRINDLEMOOR_HOMEPAGE
     REGEX "<url type=\"homepage\">")
string(REGEX REPLACE ".*<url type=\"homepage\">([^<]*)<.*" "\\1" BRINDLEMOOR_HOMEPAGE
       "${BRINDLEMOOR_HOMEPAGE}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindlemoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brindlemoor_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brindlemoor developers <${BRINDLEMOOR_SUPPORT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BRINDLEMOOR_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "convert JSON files into YAML files in batches
Brindlemoor converts JSON files into YAML files, many at a time. Its window
collects the sources in a list (from a file dialog, whole folder trees, drag
and drop, or the bundled examples) and writes each result beside its source
or into one folder, with a progress bar.

The command-line tool brindlemoor-cli runs the same conversions on files,
folders and standard input, and converts several files at once with -j.

Line rewriting turns pretty-printed JSON into readable YAML line by line;
the exact conversion parses the JSON and writes standard YAML that loads
back to the same data.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for Arial's metrics, which Liberation Sans has.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# xdg-open shows the sample folder; qt6-wayland gives a native Wayland
# window (without it Qt uses XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

# --- Test of the package -----------------------------------------------------
# Makes the package from this build, installs it into a scratch root, checks
# the layout, removes it again, and runs lintian. Not in a sanitizer build,
# whose programs are not fit to ship.
if(NOT BRINDLEMOOR_SANITIZE)
  add_test(NAME debian_package
           COMMAND ${PROJECT_SOURCE_DIR}/tests/package_test.sh --build ${CMAKE_BINARY_DIR})
  set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
