#!/usr/bin/env bash
# The server's systemd units as systemd reads them: the copies in the build
# that name the built binary, then the ones that installing the server
# component writes, which name the installed one.
set -u
obra=$1

if ! versao=$(systemd-analyze --version 2>&1); then
  echo "systemd-analyze não roda aqui, nada verificado: $versao"
  exit 77
fi

falhou=0
verificar() {
  local saida rc
  # Documentation= names the manual page, which verify looks up with man.
  saida=$(MANPATH=$paginas systemd-analyze verify "$@" 2>&1)
  rc=$?
  # Only what concerns these units; the rest of the machine is not under test.
  if [ $rc -ne 0 ] || grep -q 'quinvara-servidor' <<<"$saida"; then
    echo "systemd-analyze verify $* (saída $rc):"
    echo "$saida"
    falhou=1
  fi
}

paginas=$obra/man
verificar "$obra/systemd-teste/quinvara-servidor.socket" "$obra/systemd-teste/quinvara-servidor-publicacao.socket" \
  "$obra/systemd-teste/quinvara-servidor.service"

# What the service may still do, as systemd scores it (0 nothing, 10 all): at most 0.5.
exposicao() {
  local saida rc
  saida=$(systemd-analyze security --offline=yes --threshold=5 "$1" 2>&1)
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "systemd-analyze security $1: exposição acima de 0.5 (saída $rc):"
    grep -E '✗|Overall' <<<"$saida"
    falhou=1
  else
    grep -o 'Overall exposure level.*' <<<"$saida"
  fi
}
exposicao "$obra/systemd-teste/quinvara-servidor.service"

temporaria=$(mktemp -d)
trap 'rm -rf "$temporaria"' EXIT
prefixo=$temporaria/prefixo
# Its manifest goes to the test's folder: the build's may be a real install's.
source "$(dirname "$0")/../instalacao/comum.sh"
preparar_instalacao "$obra" "$temporaria"
if ! cmake -DCMAKE_INSTALL_PREFIX="$prefixo" -DCMAKE_INSTALL_COMPONENT=servidor -P "$INSTALAR_SCRIPT" \
    >"$temporaria/instalar.log" 2>&1; then
  echo "cmake --install --component servidor falhou:"
  cat "$temporaria/instalar.log"
  exit 1
fi
unidades=$prefixo/lib/systemd/system
for arquivo in bin/quinvara-servidor lib/systemd/system/quinvara-servidor.socket \
  lib/systemd/system/quinvara-servidor-publicacao.socket lib/systemd/system/quinvara-servidor.service; do
  [ -e "$prefixo/$arquivo" ] || { echo "a instalação do componente servidor não pôs $arquivo"; falhou=1; }
done
# Only the server: the client is another component.
if [ -e "$prefixo/bin/quinvara" ]; then
  echo "o componente servidor instalou o cliente"
  falhou=1
fi
esperado="ExecStart=$prefixo/bin/quinvara-servidor --banco %S/quinvara-servidor/quinvara.db --demo-se-faltar"
if ! grep -qxF "$esperado" "$unidades/quinvara-servidor.service"; then
  echo "a unidade instalada não chama o binário instalado; esperava: $esperado"
  grep '^ExecStart=' "$unidades/quinvara-servidor.service"
  falhou=1
fi
grep -qx 'ListenStream=127.0.0.1:455' "$unidades/quinvara-servidor.socket" \
  || { echo "o socket instalado não escuta em 127.0.0.1:455"; falhou=1; }
# The publishing socket: loopback only, handed to the one service by the name it looks for.
for linha in ListenStream=127.0.0.1:8455 FileDescriptorName=publicacao Service=quinvara-servidor.service; do
  grep -qx "$linha" "$unidades/quinvara-servidor-publicacao.socket" \
    || { echo "o socket da publicação instalado não tem $linha"; falhou=1; }
done
paginas=$prefixo/share/man
verificar "$unidades/quinvara-servidor.socket" "$unidades/quinvara-servidor-publicacao.socket" \
  "$unidades/quinvara-servidor.service"
exposicao "$unidades/quinvara-servidor.service"

[ $falhou -eq 0 ] && echo "unidades verificadas ($versao)" | head -1
exit $falhou
