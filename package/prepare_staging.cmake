# Run by CPack after the install into its staging folder and before the
# package is built from it. Does to the staged files what Debian's own
# packaging tools would:
# - strips from every program the sections it never needs at run time (CPack
#   has stripped the debug information already);
# - lists every file below /etc (the browsers' native messaging manifests)
#   as a configuration file, so that an upgrade keeps a user's edits.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})

file(GLOB programs LIST_DIRECTORIES false ${root}/usr/bin/* ${root}/usr/libexec/*/*)
foreach(program ${programs})
  file(READ ${program} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE ${root} ${root}/etc/*)
list(SORT staged)
set(lines "")
foreach(file ${staged})
  string(APPEND lines "/${file}\n")
endforeach()
if(lines STREQUAL "")
  # No configuration files: the package carries no conffiles list at all.
  list(REMOVE_ITEM CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CPACK_KORVALIN_CONFFILES})
else()
  file(WRITE ${CPACK_KORVALIN_CONFFILES} "${lines}")
endif()
