# The Debian package: `cpack -G DEB` in the build directory (or the target
# `package`) makes korvalin_<version>_amd64.deb from an install into /usr.
# Its dependencies are those of the shared libraries the programs link, as
# dpkg-shlibdeps finds them.

# The Debian version: the program's first three numbers and the package
# revision. The changelog's latest entry must name the same version.
set(KORVALIN_DEBIAN_UPSTREAM ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(KORVALIN_DEBIAN_REVISION 1)
set(KORVALIN_DEBIAN_VERSION ${KORVALIN_DEBIAN_UPSTREAM}-${KORVALIN_DEBIAN_REVISION})
file(STRINGS ${PROJECT_SOURCE_DIR}/package/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^korvalin \\(${KORVALIN_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "package/changelog's latest entry is not for ${KORVALIN_DEBIAN_VERSION}: "
                      "${changelog_head}")
endif()

# What Debian wants beside every package's files: the copyright and the
# changelog, compressed.
set(KORVALIN_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/korvalin)
korvalin_gzip(${PROJECT_SOURCE_DIR}/package/changelog ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz)
add_custom_target(korvalin-package-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz ${PROJECT_SOURCE_DIR}/package/copyright
        DESTINATION ${KORVALIN_PACKAGE_DOCDIR})
# The tags lintian gives that stay, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/package/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME korvalin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalin)
set(CPACK_PACKAGE_VERSION ${KORVALIN_DEBIAN_UPSTREAM})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVALIN_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The Korvalin developers <korvalin@korvalin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "always-on-top window: is the browser's page served from your region?")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvalin is a tiny window that stays above all others and tells you, once a
second, whether the web page your browser shows comes from a server inside the
networks of your own region or from outside. It asks the browsers you list for
their current page, resolves the page's host and tests its IPv4 address
against the address blocks you list.
.
The package carries the program, a launcher that starts it on the person's
two files in ~/.config/korvalin or the machine's in /etc/korvalin, a menu
entry, the bridge to Chromium-based browsers' DevTools endpoint, the
diagnostic tool, the tool that writes the region's range file from an
office's list or a registry's file, the browser extension (also signed, with
the policies that install it for every user) and its native messaging host.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Korvalin watches a browser; either family works with the extension.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firefox-esr | chromium")
# Debian ships no debug information in the package itself.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Every file the install puts under /etc (the browsers' native messaging
# manifests) is a configuration file the user may edit: the list is made
# from the staged files, just before the package is built.
set(KORVALIN_CONFFILES ${CMAKE_BINARY_DIR}/package/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KORVALIN_CONFFILES})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/package/prepare_staging.cmake)
set(CPACK_KORVALIN_CONFFILES ${KORVALIN_CONFFILES})
include(CPack)
