# Run at install time (install(SCRIPT)), after ENTRADA_FONTE, ENTRADA_PASTA
# and ENTRADA_BINDIR have been set: installs the menu entry with Exec naming
# the installed executable by its full path. A ~/.local/bin that this install
# creates is on the desktop's PATH only from the next login, and the entry
# must work at once.

if(IS_ABSOLUTE "${ENTRADA_BINDIR}")
  set(executavel "${ENTRADA_BINDIR}/quinvara")
else()
  set(executavel "${CMAKE_INSTALL_PREFIX}/${ENTRADA_BINDIR}/quinvara")
endif()
if(IS_ABSOLUTE "${ENTRADA_PASTA}")
  set(destino "$ENV{DESTDIR}${ENTRADA_PASTA}/quinvara.desktop")
else()
  set(destino "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ENTRADA_PASTA}/quinvara.desktop")
endif()

# The Exec key's own quoting, then the escaping of every string value.
string(REPLACE "%" "%%" exec "${executavel}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+%-]+$")
  foreach(c "\\" "\"" "`" "$")
    string(REPLACE "${c}" "\\${c}" exec "${exec}")
  endforeach()
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()

file(READ "${ENTRADA_FONTE}" texto)
string(REPLACE "\nExec=quinvara\n" "\nExec=${exec}\n" novo "${texto}")
if(novo STREQUAL texto)
  message(FATAL_ERROR "${ENTRADA_FONTE} has no line Exec=quinvara to point at ${executavel}")
endif()

message(STATUS "Installing: ${destino}")
get_filename_component(pasta "${destino}" DIRECTORY)
file(MAKE_DIRECTORY "${pasta}")
file(WRITE "${destino}" "${novo}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destino}")
