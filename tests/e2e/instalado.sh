#!/usr/bin/env bash
# Installed into a prefix of the user's own (cmake --install --prefix, as the
# README says), the program finds its transport module: it loads the contest
# from the server and shows its window, with no message box.
source "$(dirname "$0")/comum.sh"
source "$(dirname "$0")/../instalacao/comum.sh"
CONSTRUCAO=$4

# Its manifest goes to the test's folder: the build's may be a real install's.
preparar_instalacao "$CONSTRUCAO" "$PASTA"
PREFIXO="$PASTA/prefixo"
cmake -DCMAKE_INSTALL_PREFIX="$PREFIXO" -P "$INSTALAR_SCRIPT" >"$PASTA/instalacao.log" 2>&1 ||
  falhar "cmake --install failed: $(tail -n3 "$PASTA/instalacao.log")"
INSTALADO="$PREFIXO/bin/quinvara"
[ -x "$INSTALADO" ] || falhar "no $INSTALADO after the install"
[ -n "$(find "$PREFIXO" -name quinvara-curl.so)" ] || falhar "the transport module was not installed"

iniciar_x
iniciar_servidor
(cd / && exec "$INSTALADO") >"$PASTA/instalado.log" 2>&1 &
PIDS+=($!)
esperar_janela '^Quinvara  ' >/dev/null ||
  falhar "the installed program did not show its window: $(cat "$PASTA/instalado.log")"
sleep 0.3
captura "janela"
[ "$(xdotool search --onlyvisible --name '^Quinvara$' 2>/dev/null | wc -l)" -eq 0 ] ||
  falhar "a message box came up: $(cat "$PASTA/instalado.log")"
echo "PASS"
