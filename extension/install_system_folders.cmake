# Run by `cmake --install`: for an install into /usr (the Debian package),
# puts the extension unpacked where Debian's browsers load an extension by
# themselves, with no click and no change to a profile or to signature
# checks:
# - Firefox ESR, built with unsigned system and application scopes, loads
#   an add-on from share/mozilla/extensions/<Firefox's id>/<add-on id>/;
# - /usr/bin/chromium passes every folder of share/chromium/extensions/ to
#   Chromium with --load-extension, and a file of ours in /etc/chromium.d
#   keeps that list whole when another package has a folder there too.
# Any other prefix gets none of these: no browser looks for an extension
# below it.
#
# In: KORVALIN_EXTENSION_BUILD_DIR (the built folders per family),
# KORVALIN_FIREFOX_EXTENSION_ID, KORVALIN_CHROMIUM_SNIPPET.

if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  message(STATUS "Browser extension folders: none for the prefix ${CMAKE_INSTALL_PREFIX} "
                 "(only an install into /usr is where Debian's browsers load it from)")
  return()
endif()

set(firefox_app_id "{ec8030f7-c20a-464f-9b0e-13a3a9e97384}")
file(INSTALL "${KORVALIN_EXTENSION_BUILD_DIR}/firefox/"
     DESTINATION "/usr/share/mozilla/extensions/${firefox_app_id}/${KORVALIN_FIREFOX_EXTENSION_ID}")
# A short folder name: it is the one Chromium shows as the extension's
# source, and Debian's list stays short enough to keep on one line.
file(INSTALL "${KORVALIN_EXTENSION_BUILD_DIR}/chromium/"
     DESTINATION /usr/share/chromium/extensions/korvalin)
file(INSTALL "${KORVALIN_CHROMIUM_SNIPPET}" DESTINATION /etc/chromium.d
     RENAME korvalin-extensions)
