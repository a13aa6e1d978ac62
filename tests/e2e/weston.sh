#!/usr/bin/env bash
# The program on Wayland, under weston (headless): it runs on Qt's Wayland
# platform, with the title bar that Qt draws itself. What can be seen there
# without a seat (headless weston has no pointer or keyboard):
#   jogador       the board comes up filled, natively, and its first layout
#                 follows the outer size, Qt's title bar and frame included;
#                 a second start ends at once.
#   sem_servidor  with no server, "falha ao conectar" comes up on its own,
#                 and the main window never does.
#   tema_claro    a stored white theme with automatic text: white window,
#                 black text.
# Clicks, keys and the compositor's close need a seat: those are the X tests'.
export E2E_GERENTE=weston
source "$(dirname "$0")/comum.sh"
CENARIO=${E2E_CENARIO:?}
NOME_TESTE=$CENARIO-weston

# Waits until the program's log shows a toplevel whose title matches $1.
esperar_titulo() {
  for _ in $(seq 200); do
    grep -q "xdg_toplevel@[0-9]*\.set_title(\"$1" "$PASTA/cliente.log" && return 0
    sleep 0.05
  done
  return 1
}

# The outer size the program last gave a surface to the compositor: "W H".
geometria_wayland() {
  grep -o 'xdg_surface@[0-9]*\.set_window_geometry(0, 0, [0-9]*, [0-9]*)' "$PASTA/cliente.log" |
    tail -n1 | grep -o '[0-9]*, [0-9]*)' | tr -d ',)'
}

# The main window's client area on the screenshot, found as the bounding box
# of the pixels of its background colour $1 under weston's panel (the
# panel's icon has some black ones; the desktop is grey, Qt's menu bar and
# frame light grey): sets JX, JY (top left under the menu bar), BW, BH.
area_da_janela() {
  local caixa painel=40
  caixa=$(convert "$PASTA/tela.png" -crop "1280x$((1024 - painel))+0+$painel" +repage \
    -fill "$(inverso "$1")" +opaque "$1" -format '%@' info:)
  read -r BW BH JX JY < <(tr 'x+' '  ' <<<"$caixa")
  JY=$((JY + painel))
}
inverso() { [ "$1" = '#000000' ] && echo white || echo black; }

# Waits until two screenshots in a row show the same client area in colour
# $2, inside the window: painted and laid out (a loaded machine paints late).
# Also sets EW EH, the outer size.
esperar_janela_pintada() {
  local anterior=
  for _ in $(seq 30); do
    sleep 0.3
    read -r EW EH < <(geometria_wayland) || true
    captura_weston "$1"
    area_da_janela "$2"
    [ -n "$EW" ] && [ "$BW" -lt "$EW" ] && [ "$BH" -lt "$EH" ] && [ "$BW $BH $JX $JY" = "$anterior" ] && return 0
    anterior="$BW $BH $JX $JY"
  done
  return 1
}

# Pixel helpers of comum.sh read the screen: here they read the screenshot.
pixel_tela() {
  convert "$PASTA/tela.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n1
}

case "$CENARIO" in
jogador)
  iniciar_weston
  iniciar_servidor
  abrir_cliente
  esperar_titulo 'Quinvara  ' || falhar "the main window did not come up on Wayland: $(grep -v '^\[' "$PASTA/cliente.log" | tail -n 3)"
  esperar_janela_pintada 1-tabuleiro '#000000' || falhar "the main window was not painted in black"
  echo "outer size ${EW}x$EH as told to weston; black client area ${BW}x$BH at $JX,$JY"
  [ -n "$EW" ] || falhar "the program gave weston no window geometry"
  # Qt draws a title bar and a frame: the outer size is larger than the client area.
  [ $((EH - BH)) -gt 20 ] || falhar "no title bar drawn on Wayland (outer height $EH, client below the menu $BH)"
  [ "$EW" -gt "$BW" ] || falhar "no frame drawn on Wayland (outer width $EW, client $BW)"

  # The first layout, with no resize after it: the rows stand H x 27/11850 apart,
  # H the outer height, title bar included; the boxes of row 0 at W x 40, 360 and
  # 744 / 17595, W the outer width. MENU 0: JY is already under the menu bar.
  MENU=0
  read -r x _ < <(caixa 0 1)
  n=$(awk -v h="$EH" 'BEGIN { printf "%d", h * 15 * 27 / 11850 * 14 }')
  vistos=$(convert "$PASTA/tela.png" -crop "1x$n+$x+$JY" -depth 8 txt:- | awk '
    NR > 1 { split($1, p, /[,:]/); b = index($0, "#FFFFFF") > 0; if (b && !a) printf "%d ", p[2] - 1; a = b }')
  esperados=$(topos_esperados)
  echo "row tops: expected $esperados; on screen $vistos"
  quase_iguais "$esperados" "$vistos" || falhar "the first layout does not follow the outer size on Wayland"
  read -r _ y < <(caixa 0 1)
  esperadas=$(awk -v w="$EW" 'BEGIN { split("40 360 744", n, " "); for (i = 1; i <= 3; i++) printf "%d ", int(w * 15 * n[i] / 17595 + 0.5) }')
  vistas=$(convert "$PASTA/tela.png" -crop "${BW}x1+$JX+$y" -depth 8 txt:- | awk '
    NR > 1 { split($1, p, /[,:]/); b = index($0, "#FFFFFF") > 0; if (b && !a) { inicio = p[1] } if (!b && a && p[1] - inicio >= 12) printf "%d ", inicio - 1; a = b }')
  echo "row 0 boxes: expected $esperadas; on screen $vistas"
  quase_iguais "$esperadas" "$vistas" || falhar "the boxes of row 0 do not follow the outer width on Wayland"

  # The 42 boxes white, the window black, the teams' names drawn.
  for linha in $(seq 0 13); do
    for coluna in 1 2 3; do
      read -r x y < <(caixa "$linha" "$coluna")
      [ "$(pixel_tela "$x" "$y")" = "#FFFFFF" ] || falhar "box $linha/$coluna is not white"
    done
  done
  read -r x y < <(ponto_janela 72 0)
  tinta=$(convert "$PASTA/tela.png" -crop "200x25+$x+$y" -depth 8 -colorspace gray -format '%[fx:maxima]' info:)
  [ "$tinta" != "0" ] || falhar "row 0 shows no text"

  # A second start ends at once, and never shows a window.
  inicio=$(date +%s)
  "$CLIENTE" >"$PASTA/segundo.log" 2>&1 && codigo=0 || codigo=$?
  [ $(( $(date +%s) - inicio )) -le 5 ] || falhar "the second instance did not end at once"
  grep -q 'set_title' "$PASTA/segundo.log" && falhar "the second instance showed a window"
  kill -0 "$CLIENTE_PID" || falhar "the first instance ended"
  echo "second instance ended with code $codigo"
  ;;
sem_servidor)
  iniciar_weston
  abrir_cliente
  esperar_titulo 'Quinvara"' || falhar "no message box came up"
  for _ in $(seq 20); do
    sleep 0.3
    captura_weston mensagem1
    # The box is the one window on the screen drawn in Qt's light grey.
    caixa=$(convert "$PASTA/tela.png" -fill white +opaque '#EFEFEF' -fill black -opaque '#EFEFEF' -negate -format '%@' info:)
    convert "$PASTA/tela.png" -crop "$caixa" -resize 300% -colorspace gray "$PASTA/ocr.png"
    texto=$(tesseract "$PASTA/ocr.png" - --psm 6 2>/dev/null | tr '\n' ' ')
    [[ "$texto" == *"falha ao conectar"* ]] && break
  done
  echo "the screen reads: $texto"
  [[ "$texto" == *"falha ao conectar"* ]] || falhar "the message box does not read 'falha ao conectar'"
  grep -q 'set_title("Quinvara  ' "$PASTA/cliente.log" && falhar "the main window came up"
  ;;
tema_claro)
  # Default marks, background white, automatic text on: the text comes out black.
  printf '\x00\x00\xff\x00\xff\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00\xff\xff\xff\x00\x01\x00\x00\x00' \
    >"$PASTA/cores.bin"
  iniciar_weston
  iniciar_servidor
  abrir_cliente
  esperar_titulo 'Quinvara  ' || falhar "the main window did not come up on Wayland"
  esperar_janela_pintada 1-janela '#FFFFFF' || falhar "the window does not show the stored white background"
  MENU=0
  # Two equal looks at the white area say the window is there, not that
  # everything in it is as drawn at last: the compositor may show a frame
  # later, under load long after (its start-up fade, a late repaint). So it
  # looks again, area and all, until the first row's number reads black.
  escuro=
  for _ in $(seq 30); do
    if [ $((EW - BW)) -le 12 ] && [ $((EH - BH)) -le 80 ]; then
      read -r x y < <(ponto_janela 8 0)
      escuro=$(convert "$PASTA/tela.png" -crop "20x20+$x+$y" -depth 8 -colorspace gray -format '%[fx:minima]' info:)
      [ "$escuro" = "0" ] && break
    fi
    sleep 0.3
    read -r EW EH < <(geometria_wayland) || true
    captura_weston 1-janela
    area_da_janela '#FFFFFF'
  done
  echo "white client area ${BW}x$BH at $JX,$JY, outer ${EW}x$EH"
  [ $((EW - BW)) -le 12 ] && [ $((EH - BH)) -le 80 ] || falhar "the white area ${BW}x$BH is not the window's ${EW}x$EH"
  [ "$escuro" = "0" ] || falhar "row numbers are not drawn in black (darkest $escuro at $x,$y)"
  ;;
*) falhar "unknown scenario '$CENARIO'" ;;
esac
echo "PASS"
