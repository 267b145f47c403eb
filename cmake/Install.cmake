# Installs the program with its desktop entry, icons and AppStream metadata in the freedesktop
# places, with its manual page, copyright and change log, and packs exactly these files into a
# Debian package. Everything else the build makes (tests, benchmarks, generators) has no install
# rule and stays out.
include(GNUInstallDirs)

set(EMBERLYN_APP_ID org.example.Emberlyn)
set(EMBERLYN_MAINTAINER "Emberlyn developers <dev@emberlyn.example.org>")

install(TARGETS emberlyn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT emberlyn)
install(FILES ${PROJECT_SOURCE_DIR}/assets/${EMBERLYN_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT emberlyn)

# For XScreenSaver, and for the MATE and Xfce screensavers that follow its convention.
install(FILES ${PROJECT_SOURCE_DIR}/assets/screensaver/emberlyn.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config COMPONENT emberlyn)
install(FILES ${PROJECT_SOURCE_DIR}/assets/screensaver/emberlyn.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers COMPONENT emberlyn)

configure_file(${PROJECT_SOURCE_DIR}/assets/${EMBERLYN_APP_ID}.metainfo.xml.in
  ${EMBERLYN_GENERATED_DIR}/${EMBERLYN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${EMBERLYN_GENERATED_DIR}/${EMBERLYN_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT emberlyn)

# The generator lays the icons out as the hicolor theme does.
get_property(icon_files GLOBAL PROPERTY EMBERLYN_ICON_FILES)
foreach(icon ${icon_files})
  file(RELATIVE_PATH icon_path ${EMBERLYN_GENERATED_DIR} ${icon})
  get_filename_component(icon_path ${icon_path} DIRECTORY)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/${icon_path} COMPONENT emberlyn)
endforeach()

# The manual page, and the copyright and change log where Debian keeps them; compressed as
# Debian wants them, without a time stamp, so that builds are reproducible.
set(EMBERLYN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/emberlyn)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(EMBERLYN_COPYRIGHT "${CMAKE_MATCH_1}")
# The licence's own text, without its title and copyright line, as a copyright file's
# continuation lines: indented, blank lines as " .".
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" license_text "${license}")
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
set(EMBERLYN_LICENSE_TEXT " ${license_text}")
configure_file(${PROJECT_SOURCE_DIR}/assets/debian/copyright.in ${EMBERLYN_GENERATED_DIR}/copyright
  @ONLY)
set(doc_gz)
foreach(doc docs/emberlyn.1 assets/debian/changelog)
  get_filename_component(name ${doc} NAME)
  add_custom_command(OUTPUT ${EMBERLYN_GENERATED_DIR}/${name}.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${doc} > ${EMBERLYN_GENERATED_DIR}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc})
  list(APPEND doc_gz ${EMBERLYN_GENERATED_DIR}/${name}.gz)
endforeach()
add_custom_target(emberlyn_docs ALL DEPENDS ${doc_gz})
install(FILES ${EMBERLYN_GENERATED_DIR}/emberlyn.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT emberlyn)
install(FILES ${EMBERLYN_GENERATED_DIR}/copyright ${EMBERLYN_GENERATED_DIR}/changelog.gz
  DESTINATION ${EMBERLYN_DOC_DIR} COMPONENT emberlyn)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME emberlyn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Emberlyn developers")
set(CPACK_PACKAGE_CONTACT "${EMBERLYN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "living, crackling fire for the desktop")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Emberlyn opens one window and burns a fire in it, with a looping fire\n"
  "sound. The flame's colour, width, decay and burning rate and the sound's\n"
  "volume are set from the menu, and the window can go full screen.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EMBERLYN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${EMBERLYN_HOME_URL}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them: Qt's X11 and
# Wayland platform plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland")
# Qt's own texts in the user's language; without them they stay English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
# Only the program's component, in one package named as above.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL emberlyn)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
