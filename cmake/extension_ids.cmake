# The extension's ids, read from its manifests, so that the host manifests
# and the tools name the ids the browsers really give it.
#
# KORVALIN_FIREFOX_EXTENSION_ID: the gecko id of manifest.firefox.json.
# KORVALIN_CHROMIUM_EXTENSION_IDS: a list, an id for each key the Chromium
# family's extension is loaded or signed with (the id follows from the key:
# the first 32 hex digits of the SHA-256 of its DER bytes, 0-f written a-p).
# korvalin_chromium_origins(OUT ids...): the ids as the JSON list items of a
# host manifest's "allowed_origins".

function(korvalin_chromium_origins out)
  set(origins "")
  foreach(id IN LISTS ARGN)
    if(origins)
      string(APPEND origins ", ")
    endif()
    string(APPEND origins "\"chrome-extension://${id}/\"")
  endforeach()
  set(${out} "${origins}" PARENT_SCOPE)
endfunction()

# The rest needs the source tree; an install script includes this file for
# the function alone.
if(CMAKE_SCRIPT_MODE_FILE OR NOT DEFINED PROJECT_SOURCE_DIR)
  return()
endif()

set(korvalin_extension_dir ${PROJECT_SOURCE_DIR}/extension)
file(READ ${korvalin_extension_dir}/manifest.firefox.json korvalin_manifest)
string(JSON KORVALIN_FIREFOX_EXTENSION_ID GET "${korvalin_manifest}" browser_specific_settings gecko
       id)

# CMake cannot hash bytes that hold a NUL, which a DER key does: Python
# decodes and hashes the key.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(READ ${korvalin_extension_dir}/manifest.chromium.json korvalin_manifest)
string(JSON korvalin_key GET "${korvalin_manifest}" key)
execute_process(
  COMMAND ${Python3_EXECUTABLE} -c
          "import base64, hashlib, sys; d = hashlib.sha256(base64.b64decode(sys.argv[1])).hexdigest()[:32]; print(''.join(chr(97 + int(c, 16)) for c in d))"
          ${korvalin_key}
  OUTPUT_VARIABLE korvalin_unpacked_id OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(KORVALIN_CHROMIUM_EXTENSION_IDS ${korvalin_unpacked_id})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${korvalin_extension_dir}/manifest.firefox.json
             ${korvalin_extension_dir}/manifest.chromium.json)
