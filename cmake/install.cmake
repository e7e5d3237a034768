# Installation: `cmake --install build --prefix P` (and the Debian package made by CPack) lays out
#   P/bin/orv                                   the program
#   P/lib/orvane/                               its folder: language files, help/, Plugins/, samples/
#   P/share/applications/org.orvane.Orvane.desktop, P/share/metainfo/…, P/share/icons/hicolor/…
# The program finds lib/orvane/ from its own place (platform::ResolveProgramFolder) and never
# writes there: what it changes goes to the user's folders.
include(GNUInstallDirs)
set(ORV_INSTALL_FOLDER lib/orvane)

install(TARGETS orv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB orv_install_lang CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/ORV_*.lng)
install(FILES ${orv_install_lang} DESTINATION ${ORV_INSTALL_FOLDER})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help/ DESTINATION ${ORV_INSTALL_FOLDER}/help)
# Whatever the build put into Plugins/ (plug-in libraries and their language files).
install(DIRECTORY ${ORV_PLUGIN_DIR}/ DESTINATION ${ORV_INSTALL_FOLDER}/Plugins USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/ DESTINATION ${ORV_INSTALL_FOLDER}/samples
        PATTERN "*.sh" EXCLUDE)

set(orv_desktop ${CMAKE_SOURCE_DIR}/resources/desktop)
install(FILES ${orv_desktop}/org.orvane.Orvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${orv_desktop}/org.orvane.Orvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${orv_desktop}/orvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${orv_desktop}/icons/${size}x${size}/orvane.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# cpack -G DEB (run in the build folder): the package's dependencies come from the libraries the
# installed program and plug-ins link (dpkg-shlibdeps), plus the data packages it uses at run time.
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Orvane developers")
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Picture browser, viewer and editor with a text reader")
set(CPACK_PACKAGE_INSTALL_DIRECTORY orvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n, libqt6svg6, adwaita-icon-theme, gstreamer1.0-plugins-good, espeak-ng-data")
set(CPACK_GENERATOR DEB)
include(CPack)
