#!/usr/bin/env bash
# With no server listening the player sees "falha ao conectar", then
# "falha ao carregar os dados", and the program ends without its window.
source "$(dirname "$0")/comum.sh"

iniciar_x
abrir_cliente
for passo in 1 2; do
  CAIXA=$(esperar_janela '^Quinvara$') || falhar "message box $passo did not appear"
  sleep 0.3
  captura "mensagem$passo"
  [ "$(xdotool search --onlyvisible --name '^Quinvara  ' | wc -l)" -eq 0 ] || falhar "the main window came up"
  tecla "$CAIXA" Return
  for _ in $(seq 40); do
    xdotool search --onlyvisible --name '^Quinvara$' 2>/dev/null | grep -qx "$CAIXA" || break
    sleep 0.05
  done
done
codigo=0
wait "$CLIENTE_PID" || codigo=$?
[ "$codigo" -ne 0 ] || falhar "the program ended as if it had succeeded"
echo "PASS (exit code $codigo)"
