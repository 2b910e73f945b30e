# cpack -G DEB in the build folder makes tavelin_<version>-<revision>_<arch>.deb of what
# cmake --install puts under /usr. Its dependencies on shared libraries are computed
# from the binaries by dpkg-shlibdeps; the Qt plug-ins the programs load at run time
# (the X11 platform, the SVG, TIFF and WebP readers) are named here, since no binary
# links them.
set(TAVELIN_DEBIAN_DOCS ${CMAKE_CURRENT_BINARY_DIR}/debian)
add_custom_command(OUTPUT ${TAVELIN_DEBIAN_DOCS}/changelog.Debian.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVELIN_DEBIAN_DOCS}
                   COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog
                           ${TAVELIN_DEBIAN_DOCS}/changelog.Debian.gz
                   DEPENDS cmake/debian/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${TAVELIN_DEBIAN_DOCS}/changelog.Debian.gz)
install(FILES cmake/debian/copyright ${TAVELIN_DEBIAN_DOCS}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavelin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavelin)
set(CPACK_PACKAGE_VENDOR "lumetra Gmbh")
set(CPACK_PACKAGE_CONTACT "lumetra Gmbh <tavelin@lumetra.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browse, sort and search photos by how they look")
# Lines of the long description stay below 80 characters, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Tavelin lays out all pictures of the chosen folders on one zoomable canvas,"
       "sorted by visual similarity. It makes a thumbnail and a visual feature vector"
       "of every image and keeps both in a cache. Lists by name, date and size, a"
       "search by file name, sample images, a sketch or colours, and the groups of"
       "copies of one photo complete it. tavelin-cli runs the same image code on the"
       "command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libqt6svg6 holds the SVG image and icon plug-ins that draw the application's artwork.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lumetra.example/tavelin/")
include(CPack)
