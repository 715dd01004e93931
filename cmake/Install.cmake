# Installation under the FHS paths and the Debian package (scripts/package.sh).
#   bin/ostrel, share/ostrel/Design/, <sysconfdir>/ostrel/ostrel.ini (/etc with prefix /usr),
#   the desktop entry and metainfo named after the application id, the icon in hicolor,
#   the manual page and the package's copyright and changelog.

set(OSTREL_APP_ID com.talvermark.Ostrel)

# Debian wants the manual page and the changelog compressed, reproducibly (-n: no time stamp).
foreach(pair "res/ostrel.1;ostrel.1.gz" "res/debian/changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${output}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND OSTREL_COMPRESSED ${CMAKE_BINARY_DIR}/${output})
endforeach()
add_custom_target(ostrel_compressed_docs ALL DEPENDS ${OSTREL_COMPRESSED})

install(TARGETS ostrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY res/Design DESTINATION ${CMAKE_INSTALL_DATADIR}/ostrel)
install(FILES res/ostrel.ini DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/ostrel)
install(FILES res/${OSTREL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/${OSTREL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES res/ostrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128)
  install(FILES res/icons/ostrel-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ostrel.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/ostrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES res/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TALVERMARK <ostrel@talvermark.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo upload client of a photo-printing service")
set(CPACK_PACKAGE_DESCRIPTION
  "Ostrel collects JPEG images into an upload queue, shows a preview of each,\nlogs in to the photo-printing service and uploads the queue by FTP or HTTP.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://talvermark.com/ostrel")
# The dependencies come from the libraries the executable links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/res/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
