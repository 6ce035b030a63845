# What `cmake --install` (make install) puts under the prefix, and the Debian packages (make package)
# that split it, one install component each:
#   runtime      libpleiadesN     <libdir>/pleiades/: the plug-in libpleiades.so.N and the stand-in
#                                 platform libraries it needs (libzktoolkit.so, libzkgop.so, libzkdimap.so),
#                                 private to the package, so no ldconfig and no shlibs
#   development  libpleiades-dev  include/pleiades/: the C headers of the boundary, a host author's reference;
#                                 <libdir>/pkgconfig/pleiades.pc; <libdir>/cmake/Pleiades/ (find_package)
#   program      pleiades-host    bin/pleiades-host; <libdir>/pleiades/libpleiades-host-gdal.so, the part
#                                 of the program that calls GDAL, which it loads when a command needs it;
#                                 its manual pages (packaging/man/, one per command), its bash
#                                 completion, its guide (README.md), share/pleiades/info-json.schema.json,
#                                 rpc-json.schema.json and refinement.schema.json
# and the debug symbols of the two binary packages (libpleiadesN-dbgsym, pleiades-host-dbgsym).
# Each package has its copyright and changelog under share/doc/PACKAGE. <libdir> is multiarch on Debian.
# Every RUNPATH is relative to $ORIGIN and no installed file holds a path of the build, so the installed
# tree works wherever it is put, without the build.
include(CMakePackageConfigHelpers)

set(PLEIADES_RUNTIME_PACKAGE libpleiades${PLEIADES_SOVERSION})
set(PLEIADES_DEV_PACKAGE libpleiades-dev)
set(PLEIADES_PROGRAM_PACKAGE pleiades-host)

set(plugin_libraries pleiades zktoolkit zkgop zkdimap)
file(RELATIVE_PATH program_to_plugins /${CMAKE_INSTALL_BINDIR} /${PLEIADES_INSTALL_PLUGINDIR})
# What is installed is built with the RUNPATH it is installed with, the same in the build (where the
# libraries lie beside the program, host/program/CMakeLists.txt) as in an install. CMake would
# otherwise build it with the absolute folders of the build and an empty entry after them, padding to
# rewrite at install, and an empty entry is the working folder: a library of a user's folder would be
# loaded. The libraries find each other beside themselves; the program finds them where it finds the
# plug-in, beside itself (the build's), else installed.
set_target_properties(${plugin_libraries} pleiades_host_gdal PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(pleiades-host PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/${program_to_plugins}")
# RUNPATH, not RPATH: LD_LIBRARY_PATH keeps its say.
foreach(target ${plugin_libraries} pleiades_host_gdal pleiades-host)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
endforeach()

# An install strips what it installs, as the packages do (their debug information goes to the -dbgsym
# packages): `cmake --install` as `cmake --install --strip`. CPack's own install keeps it, to split it
# (CPACK_CUSTOM_INSTALL_VARIABLES below).
install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP ON)\nendif()" ALL_COMPONENTS)
install(TARGETS pleiades-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# The program's GDAL part beside the plug-in, where the program looks for it (host/gdal_part): a
# module of the program's package, which nothing links.
install(TARGETS pleiades_host_gdal LIBRARY DESTINATION ${PLEIADES_INSTALL_PLUGINDIR} COMPONENT program)
# The plug-in is loaded by its SONAME; no unversioned link name, since nothing links it.
install(TARGETS pleiades LIBRARY DESTINATION ${PLEIADES_INSTALL_PLUGINDIR} NAMELINK_SKIP COMPONENT runtime)
install(TARGETS zktoolkit zkgop zkdimap LIBRARY DESTINATION ${PLEIADES_INSTALL_PLUGINDIR} COMPONENT runtime)

# The headers a host includes: C only (C11 and C++17 alike), each export's contract in their comments.
set(header_root ${CMAKE_INSTALL_INCLUDEDIR}/pleiades)
install(FILES ${CMAKE_SOURCE_DIR}/plugin/entry_points.h ${CMAKE_BINARY_DIR}/generated/plugin/version.h
        DESTINATION ${header_root}/plugin COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/platform/host_toolkit.h ${CMAKE_SOURCE_DIR}/platform/generic_parameters_library.h
        DESTINATION ${header_root}/platform COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/tree/dim_data.h DESTINATION ${header_root}/tree COMPONENT development)

# Both package descriptions find the prefix from where they lie, so a moved tree still works.
get_target_property(plugin_soversion pleiades SOVERSION)
set(PLEIADES_PLUGIN_SONAME ${CMAKE_SHARED_LIBRARY_PREFIX}pleiades${CMAKE_SHARED_LIBRARY_SUFFIX}.${plugin_soversion})
file(RELATIVE_PATH PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" PC_TO_PREFIX "${PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pleiades.pc.in ${CMAKE_BINARY_DIR}/packaging/pleiades.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/pleiades.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

set(config_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Pleiades)
file(RELATIVE_PATH CONFIG_TO_PREFIX /${config_folder} /)
configure_file(${CMAKE_CURRENT_LIST_DIR}/PleiadesConfig.cmake.in ${CMAKE_BINARY_DIR}/packaging/PleiadesConfig.cmake
               @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/PleiadesConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/PleiadesConfig.cmake
              ${CMAKE_BINARY_DIR}/packaging/PleiadesConfigVersion.cmake
        DESTINATION ${config_folder} COMPONENT development)

# The program's manual pages: packaging/man/ holds one roff page for the program and one for each
# command, pleiades-host-COMMAND.1, so that a new command's page is one new file there. The program's
# page lists the commands with the summary of each one's NAME line, and so does the package's
# description (below); every page carries the project's version and the date of the changelog's
# newest entry. Installed gzipped, as Debian installs them.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])" changelog_date "${changelog_trailer}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
if(month LESS 0)
  message(FATAL_ERROR "The newest entry of packaging/debian/changelog has no date: ${changelog_trailer}")
endif()
math(EXPR month "${month} + 101")
math(EXPR day "${CMAKE_MATCH_1} + 100")
string(SUBSTRING ${month} 1 2 month)
string(SUBSTRING ${day} 1 2 day)
set(PLEIADES_MANUAL_DATE ${CMAKE_MATCH_3}-${month}-${day})
set(PLEIADES_VERSION ${PROJECT_VERSION})

file(GLOB command_pages CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/man/pleiades-host-*.1)
set(PLEIADES_COMMAND_LIST "")
set(PLEIADES_COMMAND_PAGES "")
set(PLEIADES_COMMAND_SUMMARIES "")
foreach(page ${command_pages})
  get_filename_component(name ${page} NAME_WE)
  string(REGEX REPLACE "^pleiades-host-" "" command ${name})
  file(STRINGS ${page} name_line REGEX "^${name} \\\\- " LIMIT_COUNT 1)
  if(NOT name_line)
    message(FATAL_ERROR "${page}: no NAME line '${name} \\- what it does'")
  endif()
  string(REGEX REPLACE "^${name} \\\\- " "" summary "${name_line}")
  if(summary MATCHES "\\\\")
    message(FATAL_ERROR "${page}: the NAME line's summary goes into the package's description: no roff in it")
  endif()
  string(REPLACE "-" "\\-" roff_name ${name})
  string(APPEND PLEIADES_COMMAND_LIST ".TP\n.B ${command}\n${summary}; see\n.BR ${roff_name} (1).\n")
  string(APPEND PLEIADES_COMMAND_PAGES ".BR ${roff_name} (1),\n")
  string(APPEND PLEIADES_COMMAND_SUMMARIES " * ${command}: ${summary}\n")
endforeach()
string(REGEX REPLACE "\n$" "" PLEIADES_COMMAND_LIST "${PLEIADES_COMMAND_LIST}")
string(REGEX REPLACE ",\n$" "" PLEIADES_COMMAND_PAGES "${PLEIADES_COMMAND_PAGES}")
string(REGEX REPLACE "\n$" "" PLEIADES_COMMAND_SUMMARIES "${PLEIADES_COMMAND_SUMMARIES}")

set(manual_folder ${CMAKE_BINARY_DIR}/packaging/man1)
set(manual_pages)
foreach(page ${CMAKE_CURRENT_LIST_DIR}/man/pleiades-host.1 ${command_pages})
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${CMAKE_BINARY_DIR}/packaging/man/${name} @ONLY)
  add_custom_command(OUTPUT ${manual_folder}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${manual_folder}
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/man/${name} > ${manual_folder}/${name}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/man/${name}
    COMMENT "Compressing the manual page ${name}")
  list(APPEND manual_pages ${manual_folder}/${name}.gz)
endforeach()
add_custom_target(pleiades_manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
# The bash completion, which reads the commands, the options and the values they take from the
# program when completing.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pleiades-host.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pleiades-host COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/host/program/info-json.schema.json ${CMAKE_SOURCE_DIR}/host/program/rpc-json.schema.json
              ${CMAKE_SOURCE_DIR}/host/program/refinement.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pleiades COMPONENT program)
# The guide, which the manual pages point to for what they only sum up.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PLEIADES_PROGRAM_PACKAGE}
        COMPONENT program)

# What an install holds, built by `make install` and `make package` without the tests.
add_custom_target(install-parts)
add_dependencies(install-parts pleiades-host pleiades_host_gdal ${plugin_libraries} pleiades_manual_pages)

# Each package's copyright (DEP-5) and changelog (gzipped, as Debian installs it). The changelog's
# newest entry must be of the project's version, which the packages carry.
set(changelog ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^pleiades \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "The newest entry of ${changelog} is not of version ${PROJECT_VERSION}: ${changelog_head}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nc ${changelog} > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${changelog}
  COMMENT "Compressing the changelog")
add_custom_target(pleiades_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_dependencies(install-parts pleiades_changelog)
set(components runtime development program)
set(packages ${PLEIADES_RUNTIME_PACKAGE} ${PLEIADES_DEV_PACKAGE} ${PLEIADES_PROGRAM_PACKAGE})
foreach(component package IN ZIP_LISTS components packages)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# --- make package: the Debian packages, from the install components above, under /usr.
# CPack rather than debian/ with debhelper: the packages are made from this build and its install rules,
# the ones `make install` follows, in seconds, so that the tests build, check and install them on
# every run; debhelper would build the whole project a second time, from a debian/ folder at the root
# of the source tree, and leave its packages beside that tree, outside the project.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_PACKAGE_NAME pleiades)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE pleiades)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Pleiades sensor plug-in maintainers <maintainers@users.noreply.c-seed-ca9af805.example>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies on the system's libraries are computed by dpkg-shlibdeps from what each binary links
# (the C++ runtime, PROJ, pugixml, libarchive for the archives pleiades-host reads, and whatever else
# the binaries come to link); the stand-in libraries are found in the build and belong to
# libpleiadesN. Between the packages: the exact same version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
foreach(target ${plugin_libraries})
  get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${folder})
endforeach()
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_PROGRAM_DEPENDS runtime)
# The binaries are stripped into the packages; their debug information goes to the -dbgsym packages.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_CUSTOM_INSTALL_VARIABLES CMAKE_INSTALL_DO_STRIP=OFF)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debug-packages.cmake)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${PLEIADES_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "Pleiades and Pleiades Neo sensor plug-in for remote-sensing hosts
A plug-in that a remote-sensing host application loads with dlopen to
understand scenes of the Pleiades (PHR_SENSOR) and Pleiades Neo (PNEO_SENSOR)
satellites from their DIMAP metadata documents. Through eight C functions it
finds an image's support file, tells whether it is a valid document of either
profile, loads its metadata (footprint, coordinate system, raster, timing,
instrument, look angles, ephemeris, attitude) into a tree of plain records and
turns it into the host's generic pushbroom sensor model with 201 time samples.
.
This package holds the plug-in and the libraries of its platform that it
loads with it (host toolkit, generic-parameters library, DIMAP document
library), in a folder of their own under the library folder.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${PLEIADES_DEV_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "Pleiades sensor plug-in: headers for host authors
The C headers of the Pleiades and Pleiades Neo sensor plug-in's boundary: the
eight exports with their contracts (what may be null, who owns and frees
what, what may run at once), the records they hand over and the host toolkit
functions a host gives them back with. They compile as C11 and C++17.
.
A pkg-config file (pleiades) and a CMake package (find_package(Pleiades)) give
their folder and the path of the installed plug-in, which a host loads with
dlopen.")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ${PLEIADES_PROGRAM_PACKAGE})
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "Command-line host of the Pleiades sensor plug-in
pleiades-host loads the Pleiades and Pleiades Neo sensor plug-in exactly as a
remote-sensing host application does and runs it on a delivery of the ground
segment, a product folder, DIMAP documents, image tiles or archives of them.
Its commands:
${PLEIADES_COMMAND_SUMMARIES}
.
It comes with a manual page for itself and each command, bash completion, its
guide (README.md) and the JSON Schema of its JSON output.")

set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
