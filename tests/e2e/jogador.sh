#!/usr/bin/env bash
# A player's first session against the bundled server: the board comes up
# filled, marks are set with the mouse, a search lists pools, a result opens
# the shop's details, both rankings open, and a second start ends at once.
source "$(dirname "$0")/comum.sh"

iniciar_x
iniciar_servidor
abrir_cliente
JANELA=$(esperar_janela '^Quinvara  ') || falhar "the main window did not come up"
sleep 0.5
medir_janela "$JANELA"
captura 1-tabuleiro

# 14 rows of three white boxes on a black window.
for linha in $(seq 0 13); do
  for coluna in 1 2 3; do
    read -r x y < <(caixa "$linha" "$coluna")
    pixel_fica "$x" "$y" "#FFFFFF" || falhar "box $linha/$coluna is not white"
  done
done
read -r x y < <(ponto_janela 600 500)
pixel_fica "$x" "$y" "#000000" || falhar "the window is not black"
# The contest's teams stand in the rows: the left text of row 0 is not empty.
read -r x y < <(ponto_janela 72 0)
tinta=$(import -window root -crop "200x25+$x+$y" -depth 8 -colorspace gray -format '%[fx:maxima]' info:)
[ "$tinta" != "0" ] || falhar "row 0 shows no text"

# Marks: left = blue, right = yellow, middle = red.
read -r x y < <(caixa 0 1); clicar "$x" "$y" 1
read -r x y < <(caixa 1 2); clicar "$x" "$y" 3
read -r x y < <(caixa 2 3); clicar "$x" "$y" 2
read -r x y < <(caixa 0 1); pixel_fica "$x" "$y" "#0000FF" || falhar "left click did not mark blue"
read -r x y < <(caixa 1 2); pixel_fica "$x" "$y" "#FFFF00" || falhar "right click did not mark yellow"
read -r x y < <(caixa 2 3); pixel_fica "$x" "$y" "#FF0000" || falhar "middle click did not mark red"
captura 2-marcas

# "Pesquisar" of the pool search: the result list fills.
read -r bx by < <(ponto_moldura 856 56 3480 1200 975 855)
clicar "$bx" "$by"
# The count under the list is the number of pools the server answers for that request.
pedido=
for _ in $(seq 100); do
  pedido=$(grep -o "GET /loteca.php?PesquisarJogos=h1=&h2=&versao=[^ ]*" "$PASTA/servidor.log" | tail -n1 | cut -c5-)
  [ -n "$pedido" ] && break
  sleep 0.1
done
[ -n "$pedido" ] || falhar "the server did not receive the pool search"
case "$pedido" in *"&mat=1,CRLFXACRLF2RCRLFCRLF"*) ;; *) falhar "the marks were not sent: $pedido" ;; esac
esperado=$(curl -s "http://127.0.0.1:455$pedido" | grep -c $'\r$' || true)
for _ in $(seq 20); do
  rotulo=$(ler_texto "$JX" $((JY + MENU + 741 * 9 / 10 - 2)) 400 24)
  [ "$rotulo" = "$esperado resultados" ] && break
  sleep 0.5
done
echo "count label reads '$rotulo', the server answers $esperado lines"
[ "$rotulo" = "$esperado resultados" ] || falhar "count label '$rotulo' is not '$esperado resultados'"
captura 3-pesquisa
[ "$(janelas_secundarias)" -eq 0 ] || falhar "the search showed a message box"

# One click on the first result opens the shop's details.
ltopo=$(awk -v h="$EH" -v m="$MENU" -v y0="$JY" 'BEGIN { H = h * 15; printf "%d", y0 + m + 14 * H * 27 / 11850 + H * 0.002 + 12 }')
clicar $((JX + 60)) "$ltopo"
DETALHES=$(esperar_janela '^Quinvara$') || falhar "the shop's details did not open"
eval "$(xdotool getwindowgeometry --shell "$DETALHES")"
[ "$WIDTH" -ge 900 ] || falhar "the details window is not 75 % of the screen ($WIDTH)"
captura 4-detalhes
tecla "$DETALHES" Escape
sleep 0.5
[ "$(janelas_secundarias)" -eq 0 ] || falhar "the details window did not close"

# Both rankings, from the menu bar.
for item in 1 2; do
  RANKING=$(abrir_pelo_menu 40 "$item") || falhar "ranking $item did not open"
  sleep 0.3
  captura "5-ranking$item"
  tecla "$RANKING" Escape
  sleep 0.5
done

# A second start ends at once, without a window.
inicio=$(date +%s)
"$CLIENTE" >/dev/null 2>&1 && codigo=0 || codigo=$?
[ $(( $(date +%s) - inicio )) -le 5 ] || falhar "the second instance did not end at once"
[ "$(xdotool search --onlyvisible --name '^Quinvara  ' | wc -l)" -eq 1 ] || falhar "a second main window came up"
kill -0 "$CLIENTE_PID" || falhar "the first instance ended"
echo "second instance ended with code $codigo"

# After a SIGKILL the lock is gone: the next start comes up.
kill -9 "$CLIENTE_PID"
wait "$CLIENTE_PID" 2>/dev/null || true
"$CLIENTE" >/dev/null 2>&1 &
PIDS+=($!)
esperar_janela '^Quinvara  ' >/dev/null || falhar "no start after the first instance was killed"
captura 6-depois-do-kill
echo "PASS"
