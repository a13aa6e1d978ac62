# The two Debian packages, made by CPack's DEB generator from this build tree
# (scripts/pacotes): quinvara (the client, component "cliente") and
# quinvara-servidor (component "servidor"), installed under /usr, their
# library dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)

# What every Debian package carries: its copyright and its changelog, compressed.
set(pasta_pacotes ${PROJECT_SOURCE_DIR}/pacotes)
configure_file(${pasta_pacotes}/changelog.in ${PROJECT_BINARY_DIR}/pacotes-doc/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/pacotes-doc/changelog.gz
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/pacotes-doc/changelog -c > ${PROJECT_BINARY_DIR}/pacotes-doc/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/pacotes-doc/changelog)
add_custom_target(pacotes_doc ALL DEPENDS ${PROJECT_BINARY_DIR}/pacotes-doc/changelog.gz)
# Each component's install takes them: whatever builds a program makes them too.
add_dependencies(quinvara pacotes_doc)
add_dependencies(quinvara-servidor pacotes_doc)
foreach(par "cliente;quinvara" "servidor;quinvara-servidor")
  list(GET par 0 componente)
  list(GET par 1 nome)
  install(FILES ${pasta_pacotes}/copyright ${PROJECT_BINARY_DIR}/pacotes-doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${nome} COMPONENT ${componente} EXCLUDE_FROM_ALL)
endforeach()

# The formats of the operator's files (the pools' CSV and the others), where
# the server's --help and manual page send the operator; a new README-*.md
# beside them is shipped too.
file(GLOB formatos CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/server/acervo/README-*.md)
install(FILES ${formatos} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quinvara-servidor COMPONENT servidor)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arquitetura OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(NOT arquitetura)
  set(arquitetura amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quinvara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quinvara")
set(CPACK_PACKAGE_CONTACT "Quinvara maintainers <maintainers@users.noreply.c-seed-0f385da1.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${QUINVARA_WEB}/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install scripts see /usr as the prefix, as an install there would (the
# menu entry's Exec, the units' ExecStart), not the build's /usr/local.
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cliente servidor)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ARCHITECTURE ${arquitetura})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${arquitetura})

set(CPACK_DEBIAN_CLIENTE_PACKAGE_NAME quinvara)
set(CPACK_DEBIAN_CLIENTE_FILE_NAME quinvara_${PROJECT_VERSION}_${arquitetura}.deb)
set(CPACK_DEBIAN_CLIENTE_PACKAGE_SECTION misc)
# The faces the window names (Liberation Sans, then DejaVu Sans), and the one
# that draws the control characters' pictures, each its own (NUL, ESC, BEL…).
set(CPACK_DEBIAN_CLIENTE_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core, fonts-symbola")
# Wayland and Qt's own Brazilian texts make it better, not possible: it runs on X11 without them.
set(CPACK_DEBIAN_CLIENTE_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_COMPONENT_CLIENTE_DESCRIPTION "Loteca pools finder (client)
Quinvara shows the 14 matches of the current Loteca contest with the
public's share of picks in each column. The player marks each match's
columns, chooses two tolerances and asks the server for the lottery shops'
pools that fit; it also searches shops and shows two rankings.
.
The interface is in Brazilian Portuguese.")

set(CPACK_DEBIAN_SERVIDOR_PACKAGE_NAME quinvara-servidor)
set(CPACK_DEBIAN_SERVIDOR_FILE_NAME quinvara-servidor_${PROJECT_VERSION}_${arquitetura}.deb)
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_SECTION net)
# Its maintainer scripts call deb-systemd-helper with DPKG_ROOT honoured.
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_DEPENDS "init-system-helpers (>= 1.61)")
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_CONTROL_EXTRA
  ${pasta_pacotes}/servidor/postinst ${pasta_pacotes}/servidor/prerm ${pasta_pacotes}/servidor/postrm)
set(CPACK_DEBIAN_SERVIDOR_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVIDOR_DESCRIPTION "Loteca pools finder (reference server)
The reference server of Quinvara answers the client's six requests from a
SQLite store kept in memory column by column. It runs as a systemd service
on 127.0.0.1:455, started by its socket on the first connection, as a
dynamic user with no privilege of its own, its store in
/var/lib/quinvara-servidor.")

set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/pacotes)

include(CPack)
