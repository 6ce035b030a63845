# What `cmake --install` (make install) and the Debian package (make package) hold:
#   bin/pleiades-host                     the host program
#   <libdir>/pleiades/libpleiades.so.1    the plug-in (SONAME libpleiades.so.1), with the stand-in platform
#                                         libraries it needs: libzktoolkit.so, libzkgop.so, libzkdimap.so
#   include/pleiades/                     the C headers of the boundary: plugin/entry_points.h and what it
#                                         includes (platform/host_toolkit.h, platform/generic_parameters_library.h,
#                                         tree/dim_data.h)
#   <libdir>/pkgconfig/pleiades.pc        pkg-config: the include path, and the plug-in as variable plugin
#   <libdir>/cmake/Pleiades/              find_package(Pleiades): Pleiades::headers, Pleiades_PLUGIN
#   share/pleiades/info-json.schema.json  the JSON Schema of `pleiades-host info --json`
# Every RUNPATH is relative to $ORIGIN, so the installed tree works wherever it is put, without the build.
include(CMakePackageConfigHelpers)

set(plugin_libraries pleiades zktoolkit zkgop zkdimap)
file(RELATIVE_PATH program_to_plugins /${CMAKE_INSTALL_BINDIR} /${PLEIADES_INSTALL_PLUGINDIR})
set_target_properties(${plugin_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(pleiades-host PROPERTIES INSTALL_RPATH "$ORIGIN/${program_to_plugins}")
# RUNPATH, not RPATH: LD_LIBRARY_PATH keeps its say.
foreach(target ${plugin_libraries} pleiades-host)
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
endforeach()

install(TARGETS pleiades-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The plug-in is loaded by its SONAME; no unversioned link name, since nothing links it.
install(TARGETS pleiades LIBRARY DESTINATION ${PLEIADES_INSTALL_PLUGINDIR} NAMELINK_SKIP)
install(TARGETS zktoolkit zkgop zkdimap LIBRARY DESTINATION ${PLEIADES_INSTALL_PLUGINDIR})

set(header_root ${CMAKE_INSTALL_INCLUDEDIR}/pleiades)
install(FILES ${CMAKE_SOURCE_DIR}/plugin/entry_points.h DESTINATION ${header_root}/plugin)
install(FILES ${CMAKE_SOURCE_DIR}/platform/host_toolkit.h ${CMAKE_SOURCE_DIR}/platform/generic_parameters_library.h
        DESTINATION ${header_root}/platform)
install(FILES ${CMAKE_SOURCE_DIR}/tree/dim_data.h DESTINATION ${header_root}/tree)
install(FILES ${CMAKE_SOURCE_DIR}/host/program/info-json.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/pleiades)

# Both package descriptions find the prefix from where they lie, so a moved tree still works.
get_target_property(plugin_soversion pleiades SOVERSION)
set(PLEIADES_PLUGIN_SONAME ${CMAKE_SHARED_LIBRARY_PREFIX}pleiades${CMAKE_SHARED_LIBRARY_SUFFIX}.${plugin_soversion})
file(RELATIVE_PATH PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" PC_TO_PREFIX "${PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pleiades.pc.in ${CMAKE_BINARY_DIR}/packaging/pleiades.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/pleiades.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(config_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Pleiades)
file(RELATIVE_PATH CONFIG_TO_PREFIX /${config_folder} /)
configure_file(${CMAKE_CURRENT_LIST_DIR}/PleiadesConfig.cmake.in ${CMAKE_BINARY_DIR}/packaging/PleiadesConfig.cmake
               @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/PleiadesConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/PleiadesConfig.cmake
              ${CMAKE_BINARY_DIR}/packaging/PleiadesConfigVersion.cmake
        DESTINATION ${config_folder})

# make package: a Debian package that installs the same under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pleiades-sensor-plugin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Pleiades and Pleiades Neo sensor plug-in (DIMAP metadata to a pushbroom sensor model) and its host program")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pleiades sensor plug-in developers")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The dependencies come from the libraries the binaries link (PROJ, pugixml, the C++ runtime); the
# stand-in libraries are the package's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/host/toolkit ${CMAKE_BINARY_DIR}/host/generic_parameters
                                                ${CMAKE_BINARY_DIR}/dimap ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
