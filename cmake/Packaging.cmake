# Installing the game (GNU directories: the binary, its assets under share/mudlark, the menu entry, icon,
# AppStream metadata, the man page and the docs) and packing it as a .deb with `cpack -G DEB`.
include(GNUInstallDirs)
set(MUDLARK_APP_ID example.mudlark.Mudlark)

install(TARGETS mudlark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The installed game finds these relative to its binary (see scenes::DefaultAssetsDir).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/mudlark/assets)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${MUDLARK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${MUDLARK_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${MUDLARK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/automation.md ${PROJECT_SOURCE_DIR}/docs/levels.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The man page is the game's own --help, so the two never disagree.
set(MUDLARK_MANPAGE ${PROJECT_BINARY_DIR}/mudlark.6.gz)
add_custom_command(
  OUTPUT ${MUDLARK_MANPAGE}
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/make-manpage.sh $<TARGET_FILE:mudlark> ${PROJECT_VERSION} | gzip -9n > ${MUDLARK_MANPAGE}
  DEPENDS mudlark ${PROJECT_SOURCE_DIR}/packaging/make-manpage.sh
  COMMENT "Making the man page from mudlark --help"
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${MUDLARK_MANPAGE})
install(FILES ${MUDLARK_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mudlark)
set(CPACK_PACKAGE_VENDOR "The Mudlark developers")
set(CPACK_PACKAGE_CONTACT "The Mudlark developers <dev@mudlark.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "off-road racing game")
set(CPACK_PACKAGE_DESCRIPTION
    "Drive a buggy, a pickup or a monster truck through checkpoints across ten levels of hills, mud and water, in free runs, races against opponents and time trials. Coins from finished races buy further cars.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Library dependencies come from the binary itself; the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
