# Run by `cmake --install`: writes the units with the paths of this install
# (the prefix may be given only now) and installs them.
function(caminhoInstalado saida caminho)
  if(IS_ABSOLUTE "${caminho}")
    set(${saida} "${caminho}" PARENT_SCOPE)
  else()
    set(${saida} "${CMAKE_INSTALL_PREFIX}/${caminho}" PARENT_SCOPE)
  endif()
endfunction()

caminhoInstalado(destino "${QUINVARA_SYSTEMD_UNITDIR}")
caminhoInstalado(QUINVARA_SERVIDOR_EXECUTAVEL "${QUINVARA_BINDIR}/quinvara-servidor")
# A folder for each destination: two installs of one build at once (a test's
# and a package's) must not write each other's units.
string(SHA1 marca "$ENV{DESTDIR}|${destino}|${QUINVARA_SERVIDOR_EXECUTAVEL}")
string(SUBSTRING "${marca}" 0 12 marca)
foreach(unidade quinvara-servidor.socket quinvara-servidor-publicacao.socket quinvara-servidor.service)
  configure_file("${QUINVARA_UNIDADES_FONTE}/${unidade}.in" "${QUINVARA_UNIDADES_OBRA}/${marca}/${unidade}" @ONLY)
  file(INSTALL "${QUINVARA_UNIDADES_OBRA}/${marca}/${unidade}" DESTINATION "${destino}")
endforeach()
