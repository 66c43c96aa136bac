# The Debian package: bash tools/dev.sh package, or cpack in a build folder
# configured with CMAKE_INSTALL_PREFIX=/usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora Viewer developers")
set(CPACK_PACKAGE_CONTACT "Velmora Viewer developers <velmora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer that animates a packing of circles and its mesh")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora Viewer reads a text file of circles and the triangle mesh that goes\n"
    "with them, and animates it: the circles appear one after another as white\n"
    "discs with red rims, at a speed the user sets, their centres are marked on\n"
    "a second view, and the mesh is drawn on a third. The pointer shows world\n"
    "coordinates, and the pictures can be copied or saved.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# Libraries as the binary needs them, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's font falls back to Liberation Sans, whose widths it was laid
# out with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
