# The include graph follows the link graph: the DDE component, the
# window-free core and korvalin-check's library (with the flag reader, the
# terminal, the dotted-quad, decimal and escaped texts it links) link no form library, so they must
# compile with its headers out of reach. In the real tree an include of
# platform/forms.h from them compiles (the header is beside the others)
# and only fails to link in a tool; here their sources and every header of
# their folders but the form library's are copied into a tree of their own,
# which is all this compile sees, so the include itself fails.
#
# korvalin_include_check builds with every test build; it makes nothing
# that anything uses.

set(korvalin_include_check_libs korvalin_dde korvalin_unit1_core korvalin_check korvalin_flag_reader
    korvalin_terminal korvalin_ipv4_text korvalin_decimal_text korvalin_escaped_text)
# The form library's headers: its own and the window's on top of the core.
set(korvalin_window_headers_regex "(^|/)forms[^/]*\\.h$|^src/Unit1\\.h$")
set(korvalin_include_tree ${CMAKE_CURRENT_BINARY_DIR}/without_forms)

set(korvalin_include_copies)
set(korvalin_include_sources)
set(korvalin_include_dirs)
foreach(lib ${korvalin_include_check_libs})
  get_target_property(lib_dir ${lib} SOURCE_DIR)
  get_target_property(lib_sources ${lib} SOURCES)
  file(RELATIVE_PATH rel_dir ${PROJECT_SOURCE_DIR} ${lib_dir})
  list(APPEND korvalin_include_dirs ${korvalin_include_tree}/${rel_dir})
  file(GLOB_RECURSE lib_headers CONFIGURE_DEPENDS RELATIVE ${lib_dir} ${lib_dir}/*.h)
  foreach(file ${lib_headers} ${lib_sources})
    set(rel ${rel_dir}/${file})
    if(rel MATCHES "${korvalin_window_headers_regex}")
      continue()
    endif()
    set(copy ${korvalin_include_tree}/${rel})
    if(copy IN_LIST korvalin_include_copies)
      continue()
    endif()
    add_custom_command(OUTPUT ${copy}
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${rel} ${copy}
                       DEPENDS ${PROJECT_SOURCE_DIR}/${rel}
                       COMMENT "Copying ${rel} for the include check" VERBATIM)
    list(APPEND korvalin_include_copies ${copy})
    if(file MATCHES "\\.cpp$")
      list(APPEND korvalin_include_sources ${copy})
    endif()
  endforeach()
endforeach()

add_library(korvalin_include_check OBJECT ${korvalin_include_sources})
# The copies of the headers are made before any source compiles.
target_sources(korvalin_include_check PRIVATE ${korvalin_include_copies})
target_include_directories(korvalin_include_check PRIVATE ${korvalin_include_dirs})
# What the libraries' own builds define for their sources.
target_compile_definitions(korvalin_include_check PRIVATE KORVALIN_VERSION="${PROJECT_VERSION}")
# The JSON headers, which korvalin-check's library reads profiles with.
target_link_libraries(korvalin_include_check PRIVATE korvalin_json)
