#!/usr/bin/env bash
# A player without a mouse, under openbox: every step by a key (xdotool key,
# the window given the focus by the window manager). The board comes up with
# the focus on its first box and no mark of it; the keys mark the three kinds
# and the focus mark shows; Tab reaches "Pesquisar" and Space runs the pool
# search, which sends the marks; Alt alone reaches the menu bar and opens
# "sobre"; Tab reaches the "?" and Enter opens the help; the colour editor
# opens from the menu, Space on its first swatch opens the colour dialog, and
# Escape twice closes both, the window manager giving the keys back each time.
export E2E_GERENTE=openbox
source "$(dirname "$0")/comum.sh"

abrir_janela_principal
medir_janela "$JANELA"
xdotool windowactivate --sync "$JANELA" 2>/dev/null || xdotool windowfocus "$JANELA"
captura 1-aberta

# Before any key, no mark of the focus: only the window's black around box 1 of row 2.
read -r x y < <(caixa 1 1)
lado=$(awk -v h="$EH" 'BEGIN { printf "%d", h * 15 * 17 / 11850 }')
anel() { import -window root -crop "$((lado + 12))x$((lado + 12))+$((x - lado / 2 - 6))+$((y - 8 - 6))" -depth 8 txt:- |
  awk 'NR > 1 { print $3 }' | sort | uniq -c | sort -rn; }
brancos=$(anel | awk '$2 == "#FFFFFF" { print $1 }')
[ "${brancos:-0}" -le $((lado * lado)) ] || falhar "a mark of the focus before any key: $brancos white pixels around the box"

tecla_aqui() { xdotool key --clearmodifiers "$@"; sleep 0.15; }
# The whole text of a window, every line (dark text on its light grey).
ler_janela() {
  geometria "$1"
  import -window root -crop "${GW}x$GH+$GX+$GY" -resize 300% -colorspace gray "$PASTA/ocr.png"
  tesseract "$PASTA/ocr.png" - --psm 6 2>/dev/null | tr '\n' ' '
}
# Row 1, column 1: Space, the left button. Row 2, column X: D, the right
# button. Row 3, column 2: C, the middle button.
tecla_aqui space
tecla_aqui Down Right d
tecla_aqui Down Right c
read -r x y < <(caixa 0 1); pixel_fica "$x" "$y" "#0000FF" || falhar "Space did not mark blue"
read -r x y < <(caixa 1 2); pixel_fica "$x" "$y" "#FFFF00" || falhar "D did not mark yellow"
read -r x y < <(caixa 2 3); pixel_fica "$x" "$y" "#FF0000" || falhar "C did not mark red"
# The focus stands on row 3, column 2: checks of black and white around it.
read -r x y < <(caixa 2 3)
for _ in $(seq 25); do anel | grep -q '#000000' && anel | grep -q '#FFFFFF' && break; sleep 0.2; done
captura 2-marcas
anel | grep -q '#FFFFFF' || falhar "no mark of the focus after the keys"

# Tab: Check1, Check2, the "?"; Enter opens the help; Escape gives the focus back to the "?".
tecla_aqui Tab Tab Tab Return
AJUDA=$(esperar_janela '^Quinvara$') || falhar "Enter on the '?' did not open the help"
sleep 0.3
captura 3-ajuda
texto=$(ler_janela "$AJUDA")
echo "the help box reads '$texto'"
[[ "$texto" == *"Jogos marcados em azul"* ]] || falhar "the box is not the help: '$texto'"
tecla "$AJUDA" Escape
for _ in $(seq 40); do [ "$(janelas_secundarias)" -eq 0 ] && break; sleep 0.05; done
[ "$(janelas_secundarias)" -eq 0 ] || falhar "Escape did not close the help"
xdotool windowfocus --sync "$JANELA" 2>/dev/null || true

# Tab from the "?": Combo1, Combo2, "Pesquisar"; Space presses it.
tecla_aqui Tab Tab Tab
tecla_aqui space
pedido=
for _ in $(seq 100); do
  pedido=$(grep -o "GET /loteca.php?PesquisarJogos=h1=&h2=&versao=[^ ]*" "$PASTA/servidor.log" | tail -n1 | cut -c5-)
  [ -n "$pedido" ] && break
  sleep 0.1
done
[ -n "$pedido" ] || falhar "Tab and Space did not run the pool search"
case "$pedido" in *"&mat=1,CRLFXACRLF2RCRLFCRLF"*) ;; *) falhar "the marks were not sent: $pedido" ;; esac
esperado=$(curl -s "http://127.0.0.1:455$pedido" | grep -c $'\r$' || true)
for _ in $(seq 20); do
  rotulo=$(ler_texto "$JX" $((JY + MENU + 741 * 9 / 10 - 2)) 400 24)
  [ "$rotulo" = "$esperado resultados" ] && break
  sleep 0.5
done
captura 4-pesquisa
echo "count label reads '$rotulo', the server answers $esperado lines"
[ "$rotulo" = "$esperado resultados" ] || falhar "count label '$rotulo' is not '$esperado resultados'"

# Alt alone reaches the menu bar; Right twice is "sobre", Enter opens it.
tecla_aqui alt
tecla_aqui Right Right Return
SOBRE=$(esperar_janela '^Quinvara$') || falhar "Alt, Right, Right, Enter did not open 'sobre'"
sleep 0.3
captura 5-sobre
texto=$(ler_janela "$SOBRE")
echo "the about box reads '$texto'"
[[ "$texto" == *"Quinvara v2.3"* ]] || falhar "the box is not the about message: '$texto'"
tecla "$SOBRE" Escape
for _ in $(seq 40); do [ "$(janelas_secundarias)" -eq 0 ] && break; sleep 0.05; done
[ "$(janelas_secundarias)" -eq 0 ] || falhar "Escape did not close the about box"

# "configurações" → "cores": the editor opens with the focus on its first
# swatch; Space opens the colour dialog; Escape closes it, and the keys come
# back to the editor, whose own Escape closes it unsaved.
xdotool windowfocus --sync "$JANELA" 2>/dev/null || true
tecla_aqui alt
tecla_aqui Right Down Return
EDITOR=$(esperar_janela '^Quinvara$') || falhar "Alt, Right, Down, Enter did not open the colour editor"
captura 6-editor
tecla_aqui space
DIALOGO=$(esperar_janela '^Selecionar cor$') || falhar "Space on the first swatch did not open the colour dialog"
captura 7-dialogo-de-cor
tecla "$DIALOGO" Escape
for _ in $(seq 40); do xdotool search --onlyvisible --name '^Selecionar cor$' >/dev/null 2>&1 || break; sleep 0.05; done
xdotool search --onlyvisible --name '^Selecionar cor$' >/dev/null 2>&1 && falhar "Escape did not close the colour dialog"
[ "$(janelas_secundarias)" -eq 1 ] || falhar "the editor went with the colour dialog"
# The keys go back to the editor: its Escape (sent to whatever has the focus) closes it.
tecla_aqui Escape
for _ in $(seq 40); do [ "$(janelas_secundarias)" -eq 0 ] && break; sleep 0.05; done
[ "$(janelas_secundarias)" -eq 0 ] || falhar "after the colour dialog, Escape did not reach the editor"
[ ! -s "$PASTA/cores.bin" ] || falhar "closing the editor by Escape saved the theme"

echo "PASS"
