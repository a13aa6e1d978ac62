#!/usr/bin/env bash
# The client installed where the player cannot write (by root, run by a plain
# user; or, without root, a folder made read-only): it comes up in the default
# theme, and ticking "2 cliques pra abrir" and "Salvar" in the colour editor
# store the record in the player's ~/.config/quinvara/cores.bin, never beside
# the executable.
# Arguments: the client, the server, the folder for screenshots.
source "$(dirname "$0")/../e2e/comum.sh"
source "$(dirname "$0")/comum.sh"
BUILD=$(dirname "$CLIENTE_ORIGINAL")

preparar_instalacao "$BUILD" "$PASTA/instalacao"
prefixo="$PASTA/usr"
instalar "$prefixo" cliente
chmod 755 "$PASTA" "$PASTA/instalacao"
jogador_sem_escrita "$prefixo/bin"
DO_JOGADOR="$HOME/.config/quinvara/cores.bin"

iniciar_x
iniciar_servidor
"${COMO[@]}" env LC_ALL=C.UTF-8 "$prefixo/bin/quinvara" >"$PASTA/cliente.log" 2>&1 &
PIDS+=($!)
JANELA=$(esperar_janela '^Quinvara  ') || falhar "the main window did not come up"
sleep 0.5
medir_janela "$JANELA"
read -r x y < <(caixa 0 1)
clicar "$x" "$y" 1
pixel_fica "$x" "$y" "#0000FF" || falhar "the default theme's left click does not mark blue"

# "2 cliques pra abrir": ticked on screen, no message, stored in the player's folder.
# Its box stands at the left, just above the result list, which starts under
# the 14th row.
x=$((JX + 14))
y=$(awk -v h="$JH" -v m="$MENU" -v y0="$JY" 'BEGIN { H = h * 15; printf "%d", y0 + m + 14 * H * 27 / 11850 + H * 0.002 - 9 }')
marcado() { import -window root -crop "6x6+$((x - 3))+$((y - 3))" -colorspace gray -format '%[fx:minima<0.5]' info:; }
[ "$(marcado)" = 0 ] || falhar "\"2 cliques pra abrir\" is ticked at start"
clicar "$x" "$y"
for _ in $(seq 20); do [ "$(marcado)" = 1 ] && break; sleep 0.1; done
[ "$(marcado)" = 1 ] || falhar "the click did not tick \"2 cliques pra abrir\""
sleep 0.5
captura 1-dois-cliques
[ "$(janelas_secundarias)" -eq 0 ] || falhar "ticking \"2 cliques pra abrir\" showed a message"
[ ! -e "$prefixo/bin/cores.bin" ] || falhar "a cores.bin appeared in a folder the player cannot write"
# The default theme, "2 cliques pra abrir" ticked: the 24 bytes of the file's format.
esperado=$(printf '%s' 0000ff00 ffff0000 ff000000 ffffff00 00000000 0000 0100)
for _ in $(seq 20); do [ "$(od -An -tx1 -v "$DO_JOGADOR" 2>/dev/null | tr -d ' \n')" = "$esperado" ] && break; sleep 0.1; done
[ "$(od -An -tx1 -v "$DO_JOGADOR" 2>/dev/null | tr -d ' \n')" = "$esperado" ] ||
  falhar "ticking \"2 cliques pra abrir\" did not store the record in $DO_JOGADOR"
[ "$(stat -c %a "$(dirname "$DO_JOGADOR")")" = 700 ] || falhar "the player's folder is not the player's alone"

# configurações -> cores -> "Salvar": "salvo", the record still in the player's file.
EDITOR=$(abrir_pelo_menu 160 1) || falhar "the colour editor did not open"
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$EDITOR")"
# "Salvar" stands at 5760, 4080 twips, 1215 × 375, in the editor's client area.
clicar $((X + (5760 + 1215 / 2) / 15)) $((Y + (4080 + 375 / 2) / 15))
CAIXA=
for _ in $(seq 100); do
  CAIXA=$(xdotool search --onlyvisible --name '^Quinvara$' 2>/dev/null | grep -vx "$EDITOR" | tail -n1 || true)
  [ -n "$CAIXA" ] && break
  sleep 0.05
done
[ -n "$CAIXA" ] || falhar "\"Salvar\" showed no message"
sleep 0.3
captura 2-salvar
eval "$(xdotool getwindowgeometry --shell "$CAIXA")"
texto=$(import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" -resize 300% -colorspace gray png:- |
  tesseract - - --psm 6 2>/dev/null)
echo "the message reads: $texto"
grep -q "salvo" <<<"$texto" || falhar "the message does not say \"salvo\""
[ ! -e "$prefixo/bin/cores.bin" ] || falhar "\"Salvar\" wrote a cores.bin beside the executable"
[ "$(od -An -tx1 -v "$DO_JOGADOR" | tr -d ' \n')" = "$esperado" ] || falhar "\"Salvar\" changed the record"
tecla "$CAIXA" Return
sleep 0.5
[ "$(janelas_secundarias)" -eq 0 ] || falhar "a \"salvo\" message or the editor is still shown"
echo "PASS"
