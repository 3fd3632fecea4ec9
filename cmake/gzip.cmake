# korvalin_gzip(IN OUT): a build step that compresses IN into OUT as Debian
# wants it (gzip -9n: best compression, no name or time stamp, so the same
# input always gives the same bytes). OUT's folder is made first: Ninja
# makes an output's folder by itself, Make does not.
function(korvalin_gzip in out)
  get_filename_component(folder ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${in} ${out}
    DEPENDS ${in}
    VERBATIM)
endfunction()
