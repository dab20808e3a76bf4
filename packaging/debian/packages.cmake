# The Debian packages refloq and refloq-sim, made by CPack from the install
# components above.  Included from packaging/CMakeLists.txt (Linux only).

set(REFLOQ_PACKAGE_MAINTAINER "Refloq maintainers <maintainers@refloq.example>"
    CACHE STRING "The Maintainer field of the Debian packages")

# Each package's /usr/share/doc: the copyright and a changelog entry for
# the version being built (lintian wants both in every package).
string(TIMESTAMP refloq_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component refloq sim)
  if(component STREQUAL "refloq")
    set(package refloq)
  else()
    set(package refloq-sim)
  endif()
  set(doc_dir ${CMAKE_CURRENT_BINARY_DIR}/debian/${package})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog.in
                 ${doc_dir}/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${doc_dir}/changelog)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright
                ${doc_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component})
  set(overrides ${CMAKE_CURRENT_SOURCE_DIR}/debian/${package}.lintian-overrides)
  if(EXISTS ${overrides})
    install(FILES ${overrides}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME ${package} COMPONENT ${component})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME refloq)
set(CPACK_PACKAGE_VENDOR "Refloq")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${REFLOQ_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL refloq sim)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_REFLOQ_PACKAGE_NAME refloq)
set(CPACK_DEBIAN_REFLOQ_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_REFLOQ_DESCRIPTION
    "firmware writer for QLM-8800Z document scanners
refloq-cli writes firmware into QLM-8800Z document scanners over USB and
the local network, into one scanner or a fleet: it finds scanners, logs
in to password-protected ones, and updates each on a job of its own, with
dry runs, waves, a failure threshold, JSON reports and a history.

The package holds refloq-cli with its manual page and shell completion,
a udev rule that lets the user at the seat (and the group plugdev) open
the scanner's USB device, and an example /etc/refloq/Refloq.ini.")
# udev applies the new rule to a scanner already plugged in; the example
# settings are the administrator's to edit.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/debian/conffiles.in
               ${CMAKE_CURRENT_BINARY_DIR}/debian/refloq/conffiles @ONLY)
set(CPACK_DEBIAN_REFLOQ_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm
    ${CMAKE_CURRENT_BINARY_DIR}/debian/refloq/conffiles)
set(CPACK_DEBIAN_REFLOQ_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_SIM_PACKAGE_NAME refloq-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_SIM_DESCRIPTION
    "QLM-8800Z scanner simulator and firmware container tool
scanner-sim runs a fleet of simulated QLM-8800Z document scanners on
loopback addresses: the scanner's TCP command protocol, WS-Discovery,
login, update with progress and restart, recovery mode and faults on
demand, for testing refloq-cli and scripts that drive it.

fwpack builds and inspects the firmware containers that refloq-cli loads.")

include(CPack)
