# The Debian package: `cpack -G DEB` in the build folder (or the target "package") makes
# qeld-launcher_<version>_amd64.deb with /usr/bin/qeld-launcher, the menu entry, the icon in every
# size, the manual page and the documents Debian asks for. tools/check-package.sh checks it.
install(TARGETS qeld-launcher RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qeld-launcher.desktop DESTINATION share/applications)
foreach(size IN LISTS QELD_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icon/qeld-launcher-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME qeld-launcher.png)
endforeach()

# The changelog and the manual page carry the version and travel compressed, without time stamps.
set(package_documents ${PROJECT_BINARY_DIR}/packaging)
foreach(document changelog qeld-launcher.6)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${document}.in ${package_documents}/${document} @ONLY)
  execute_process(COMMAND gzip -9 -n -c ${package_documents}/${document}
                  OUTPUT_FILE ${package_documents}/${document}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${package_documents}/qeld-launcher.6.gz DESTINATION share/man/man6)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${package_documents}/changelog.gz
        DESTINATION share/doc/qeld-launcher)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qeld-launcher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher of the online game Ormavel")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Downloads, installs and updates the game Ormavel, logs the player in"
    "through the publisher's login page and starts the game. Each player's"
    "installation lives in their own home: the launcher installs itself there"
    "with a menu entry whose action Uninstall removes it again.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Qeld developers <developers@qeld.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)  # "games" is for programs in /usr/games
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links, found by dpkg-shlibdeps, and what it starts or draws with at run
# time: the headless browser of the login and payment pages, a font with the CJK and Hangul texts,
# the distribution's 7-Zip library (loaded in place of the carried copy, so that the system's
# security updates reach the unpacking).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded at run time (sdk/curl_library.h), so the package names it itself: 7.85 brought
# the protocol lists the SDK sets.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "chromium-headless-shell | chromium, fonts-wqy-microhei, libcurl4 (>= 7.85.0), p7zip-full")
# The community page opens in the player's browser; the browser's setuid sandbox helper lets it
# start where unprivileged user namespaces are not to be had (containers, hardened kernels).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, chromium-sandbox")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
include(CPack)
