# The Debian package: lumastage_<version>_<arch>.deb from the install rules, built by "cpack -G DEB" in the
# build folder. It depends on the libraries the program links (found by dpkg-shlibdeps) and on the runtime
# group of scripts/packages.txt; the build and test groups stay out.
include(GNUInstallDirs)

set(CPACK_PACKAGE_CONTACT "Brevant <lumastage@brevant.nl>" CACHE STRING "Maintainer of the Debian package")

# The runtime group of scripts/packages.txt: the lines after "[runtime]" up to the next group.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/packages.txt)
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/packages.txt package_lines)
set(runtime_packages)
set(group "")
foreach(line IN LISTS package_lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^\\[(.*)\\]$")
        set(group "${CMAKE_MATCH_1}")
    elseif(group STREQUAL "runtime" AND NOT line STREQUAL "" AND NOT line MATCHES "^#")
        list(APPEND runtime_packages "${line}")
    endif()
endforeach()
list(JOIN runtime_packages ", " runtime_depends)

# Debian wants a copyright file and a compressed changelog in the package's doc folder.
set(debian_doc ${CMAKE_BINARY_DIR}/packaging/doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_doc}/changelog @ONLY)
add_custom_command(OUTPUT ${debian_doc}/changelog.gz
    COMMAND gzip -9nf -k ${debian_doc}/changelog
    DEPENDS ${debian_doc}/changelog
    VERBATIM)
add_custom_target(lumastage_debian_changelog ALL DEPENDS ${debian_doc}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${debian_doc}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumastage COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumastage)
set(CPACK_PACKAGE_VENDOR Brevant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run live broadcast shows from a cue list")
# The summary is the first line of the package's description, this the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumastage runs live broadcast shows, webinars and events from a cue list.
The operator prepares the show as an ordered list of cues and runs it with
GO and stop; Lumastage drives the playout servers (CasparCG), video
switchers (ATEM), routers, a MOS teleprompter and local screens that the
show uses, and keeps time.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_depends}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The program and the desktop files (no component), then the Debian doc files.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Lumastage;Unspecified;/" "${CMAKE_BINARY_DIR};Lumastage;debian;/")
include(CPack)
