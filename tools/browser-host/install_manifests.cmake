# Run by `cmake --install`: writes the native messaging host manifests,
# each naming the host where it was installed, into the places the browsers
# read them from. The prefix and DESTDIR are the install's, known only now.
#
# In: KORVALIN_MANIFEST_TEMPLATES, KORVALIN_HOST_DESTINATION (under the
# prefix, or absolute), KORVALIN_HOST_NAME, KORVALIN_FIREFOX_EXTENSION_ID,
# KORVALIN_CHROMIUM_EXTENSION_IDS (a list), KORVALIN_BROWSER_MANIFESTS (AUTO,
# USER, SYSTEM or NONE). The places are those of the browsers' table
# (tools/common/browser_facts.cpp); tests/browser_facts_test.cpp runs this
# script and holds the two together.

if(IS_ABSOLUTE "${KORVALIN_HOST_DESTINATION}")
  set(host_dir "${KORVALIN_HOST_DESTINATION}")
else()
  set(host_dir "${CMAKE_INSTALL_PREFIX}/${KORVALIN_HOST_DESTINATION}")
endif()
set(host_path "${host_dir}/korvalin-browser-host")

# AUTO: a prefix in the home directory is one person's install, /usr and
# /usr/local are the system's; any other prefix (a scratch directory, /opt)
# gets no manifests, since the browsers would find no host there for long.
set(where "${KORVALIN_BROWSER_MANIFESTS}")
if(where STREQUAL "AUTO")
  set(where NONE)
  if(DEFINED ENV{HOME} AND IS_ABSOLUTE "$ENV{HOME}")
    string(FIND "${CMAKE_INSTALL_PREFIX}/" "$ENV{HOME}/" in_home)
    if(in_home EQUAL 0)
      set(where USER)
    endif()
  endif()
  if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
    set(where SYSTEM)
  endif()
endif()

if(where STREQUAL "NONE")
  message(STATUS "Browser host manifests: none for the prefix ${CMAKE_INSTALL_PREFIX} "
                 "(configure with -DKORVALIN_BROWSER_MANIFESTS=USER or SYSTEM to write them)")
  return()
endif()

if(where STREQUAL "USER")
  # Chromium-family browsers keep their profiles under XDG_CONFIG_HOME.
  set(config "$ENV{HOME}/.config")
  if(DEFINED ENV{XDG_CONFIG_HOME} AND IS_ABSOLUTE "$ENV{XDG_CONFIG_HOME}")
    set(config "$ENV{XDG_CONFIG_HOME}")
  endif()
  set(firefox_dirs "$ENV{HOME}/.mozilla/native-messaging-hosts")
  set(chromium_dirs
      "${config}/chromium/NativeMessagingHosts"
      "${config}/google-chrome/NativeMessagingHosts"
      "${config}/google-chrome-beta/NativeMessagingHosts"
      "${config}/microsoft-edge/NativeMessagingHosts"
      "${config}/BraveSoftware/Brave-Browser/NativeMessagingHosts")
elseif(where STREQUAL "SYSTEM")
  set(firefox_dirs "/usr/lib/mozilla/native-messaging-hosts")
  set(chromium_dirs
      "/etc/chromium/native-messaging-hosts"
      "/etc/opt/chrome/native-messaging-hosts"
      "/etc/opt/edge/native-messaging-hosts"
      "/etc/opt/brave/native-messaging-hosts")
else()
  message(FATAL_ERROR "KORVALIN_BROWSER_MANIFESTS is AUTO, USER, SYSTEM or NONE, not ${where}")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/extension_ids.cmake")
korvalin_chromium_origins(KORVALIN_CHROMIUM_ORIGINS ${KORVALIN_CHROMIUM_EXTENSION_IDS})

# The path inside a JSON string.
string(REPLACE "\\" "\\\\" KORVALIN_HOST_PATH "${host_path}")
string(REPLACE "\"" "\\\"" KORVALIN_HOST_PATH "${KORVALIN_HOST_PATH}")

foreach(family firefox chromium)
  foreach(dir IN LISTS ${family}_dirs)
    set(manifest "$ENV{DESTDIR}${dir}/${KORVALIN_HOST_NAME}.json")
    message(STATUS "Installing: ${manifest}")
    configure_file("${KORVALIN_MANIFEST_TEMPLATES}/${family}.json.in" "${manifest}" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${manifest}")
  endforeach()
endforeach()
