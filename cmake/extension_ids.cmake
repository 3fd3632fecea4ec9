# The extension's ids, read from its manifests, so that the host manifests
# and the tools name the ids the browsers really give it.
#
# KORVALIN_FIREFOX_EXTENSION_ID: the gecko id of manifest.firefox.json.
# KORVALIN_CHROMIUM_EXTENSION_IDS: a list, an id for each key the Chromium
# family's extension is loaded or signed with (the id follows from the key:
# the first 32 hex digits of the SHA-256 of its DER bytes, 0-f written a-p);
# KORVALIN_CRX_EXTENSION_ID, the second, is the signed CRX's.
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

# The Chromium family's ids, by the rule of extension/pack_crx3.py (CMake
# cannot hash bytes that hold a NUL, which a DER key does): the unpacked
# folder's, from the key in its manifest, which existing installs were
# loaded with; then the signed CRX's, from the key it is packed with, which
# the browsers' policies install.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(korvalin_ids_of
    id-of-manifest ${korvalin_extension_dir}/manifest.chromium.json
    id ${korvalin_extension_dir}/crx-signing-key.pem)
set(KORVALIN_CHROMIUM_EXTENSION_IDS)
while(korvalin_ids_of)
  list(POP_FRONT korvalin_ids_of korvalin_what korvalin_file)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${korvalin_extension_dir}/pack_crx3.py
                          ${korvalin_what} ${korvalin_file}
                  OUTPUT_VARIABLE korvalin_id OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND KORVALIN_CHROMIUM_EXTENSION_IDS ${korvalin_id})
endwhile()
list(GET KORVALIN_CHROMIUM_EXTENSION_IDS 1 KORVALIN_CRX_EXTENSION_ID)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${korvalin_extension_dir}/manifest.firefox.json
             ${korvalin_extension_dir}/manifest.chromium.json
             ${korvalin_extension_dir}/crx-signing-key.pem
             ${korvalin_extension_dir}/pack_crx3.py)
