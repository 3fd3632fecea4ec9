# Run by `cmake --install`: writes what an administrator needs to have the
# browsers of every user install the extension by policy, each naming the
# installed files by their full path:
# - extension/updates.xml, the update manifest that leads a Chromium-family
#   browser to the CRX;
# - policies/chromium/korvalin.json, the file for a Chromium-family
#   browser's managed policy folder: the CRX installed by force;
# - policies/firefox/policies.json, the entries to merge into Firefox's one
#   policies.json.
# None of them is put in force here (korvalin-browser-policy does that).
#
# In: KORVALIN_DATA_DESTINATION (under the prefix, or absolute),
# KORVALIN_POLICY_TEMPLATES, KORVALIN_CRX_EXTENSION_ID,
# KORVALIN_FIREFOX_EXTENSION_ID, KORVALIN_EXTENSION_VERSION.

if(IS_ABSOLUTE "${KORVALIN_DATA_DESTINATION}")
  set(data_dir "${KORVALIN_DATA_DESTINATION}")
else()
  set(data_dir "${CMAKE_INSTALL_PREFIX}/${KORVALIN_DATA_DESTINATION}")
endif()

# A file: URL of a path: every byte but the unreserved ones and "/"
# percent-encoded, so that a blank, a quote or an ampersand in the prefix
# can stand in XML and JSON alike.
function(file_url path out)
  set(url "file://")
  string(LENGTH "${path}" length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${path}" ${i} 1 char)
    if(char MATCHES "[A-Za-z0-9/._~-]")
      string(APPEND url "${char}")
    else()
      # A character beyond ASCII is its UTF-8 bytes, each encoded.
      string(HEX "${char}" hex)
      string(TOUPPER "${hex}" hex)
      string(REGEX REPLACE "(..)" "%\\1" encoded "${hex}")
      string(APPEND url "${encoded}")
    endif()
  endforeach()
  set(${out} "${url}" PARENT_SCOPE)
endfunction()

file_url("${data_dir}/extension/korvalin-page-watch.crx" KORVALIN_CRX_URL)
file_url("${data_dir}/extension/korvalin-page-watch.xpi" KORVALIN_XPI_URL)
file_url("${data_dir}/extension/updates.xml" KORVALIN_UPDATES_URL)

foreach(template_and_file
        "${KORVALIN_POLICY_TEMPLATES}/../updates.xml.in:extension/updates.xml"
        "${KORVALIN_POLICY_TEMPLATES}/chromium.json.in:policies/chromium/korvalin.json"
        "${KORVALIN_POLICY_TEMPLATES}/firefox.json.in:policies/firefox/policies.json")
  string(REGEX REPLACE ":[^:]*$" "" template "${template_and_file}")
  string(REGEX REPLACE "^.*:" "" file "${template_and_file}")
  set(written "$ENV{DESTDIR}${data_dir}/${file}")
  message(STATUS "Installing: ${written}")
  configure_file("${template}" "${written}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${written}")
endforeach()
