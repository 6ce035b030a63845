# Run by CPack after it has made the packages: mends the debug-symbol packages (.ddeb) CPack writes.
# Its md5sums list the files by their path in CPack's staging folder, and the package has no
# documentation folder; Debian's own -dbgsym packages list their files relative to the root and
# make /usr/share/doc/PACKAGE-dbgsym a link to the folder of the package whose symbols they hold,
# on which they depend. Each .ddeb is unpacked, given both and packed again, before CPack moves it out.
set(debug_packages ${CPACK_PACKAGE_FILES})
list(FILTER debug_packages INCLUDE REGEX "\\.ddeb$")
foreach(package_file ${debug_packages})
  get_filename_component(root ${package_file} DIRECTORY)
  set(root ${root}/debug-package-root)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND dpkg-deb --raw-extract ${package_file} ${root} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --field ${package_file} Package OUTPUT_VARIABLE name
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "-dbgsym$" "" holder ${name})
  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${holder} ${root}/usr/share/doc/${name} SYMBOLIC)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(file ${files})
    if(NOT IS_SYMLINK ${root}/${file})
      file(MD5 ${root}/${file} sum)
      string(APPEND sums "${sum}  ${file}\n")
    endif()
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${sums}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${root} ${package_file}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${root})
endforeach()
