# korvalin_gzip(IN OUT): a build step that compresses IN into OUT as Debian
# wants it (gzip -9n: best compression, no name or time stamp, so the same
# input always gives the same bytes).
function(korvalin_gzip in out)
  add_custom_command(
    OUTPUT ${out}
    COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${in} ${out}
    DEPENDS ${in}
    VERBATIM)
endfunction()
