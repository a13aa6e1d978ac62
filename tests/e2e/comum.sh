# Shared by the tests of the real executable: a private network namespace
# (so the server can take port 455 without meeting another test's), an X
# server of the test's own, the program and its transport module copied into a
# temporary folder (so its cores.bin lands there) and helpers to find the
# controls on screen. With E2E_GERENTE=openbox the X server also runs the
# openbox window manager, so windows get a frame and a title bar as on a
# player's desktop.
set -euo pipefail

CLIENTE_ORIGINAL=$1
SERVIDOR=$2
CAPTURAS=$3
GERENTE=${E2E_GERENTE:-}
NOME_TESTE=$(basename "$0" .sh)${GERENTE:+-$GERENTE}

source "$(dirname "${BASH_SOURCE[0]}")/../common/rede_privada.sh"
entrar_em_rede_privada E2E_NO_NAMESPACE "$@"

PASTA=$(mktemp -d)
mkdir -p "$PASTA/run" "$CAPTURAS"
chmod 700 "$PASTA/run"
export XDG_RUNTIME_DIR="$PASTA/run"
cp "$CLIENTE_ORIGINAL" "$PASTA/quinvara"
# Its transport module, where it looks for it beside its executable.
mkdir -p "$PASTA/lib/quinvara"
cp "$(dirname "$CLIENTE_ORIGINAL")/lib/quinvara/quinvara-curl.so" "$PASTA/lib/quinvara/"
CLIENTE="$PASTA/quinvara"
PIDS=()

XVFB_PID=
limpar() {
  for p in "${PIDS[@]}"; do
    [ "$p" = "$XVFB_PID" ] || { kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; }
  done
  # Killed outright, Xvfb would leave its socket and lock file in /tmp.
  [ -z "$XVFB_PID" ] || { kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; }
  rm -rf "$PASTA"
}
trap limpar EXIT

falhar() {
  echo "FAIL: $*" >&2
  captura "falha" || true
  exit 1
}

iniciar_x() {
  # -noreset: the readiness probe below is a client too, and a reset when it leaves
  # could turn the program away.
  exec 9>"$PASTA/tela"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$PASTA/xvfb.log" 2>&1 &
  XVFB_PID=$!
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$PASTA/tela" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$PASTA/tela")"
  local pronto=
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && { pronto=1; break; }; sleep 0.05; done
  [ -n "$pronto" ] || falhar "Xvfb did not start"
  case "$GERENTE" in
    "") ;;
    openbox) iniciar_openbox ;;
    *) falhar "unknown window manager '$GERENTE'" ;;
  esac
}

# A Wayland compositor instead of an X server: weston, headless, drawing in
# memory (pixman) on one 1280 x 1024 output, its debug protocol on for
# screenshots; the program then runs on Qt's Wayland platform with no X
# server to fall back to. WAYLAND_DEBUG puts every protocol message the
# program sends or receives in its log. Headless weston has no seat: nothing
# can click or type there.
iniciar_weston() {
  unset DISPLAY
  export WAYLAND_DISPLAY=wayland-teste QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
  weston --backend=headless-backend.so --use-pixman --debug --width=1280 --height=1024 \
    --socket="$WAYLAND_DISPLAY" --idle-time=0 --no-config --log="$PASTA/weston.log" >/dev/null 2>&1 &
  PIDS+=($!)
  for _ in $(seq 200); do
    grep -q "launching '.*weston-desktop-shell'" "$PASTA/weston.log" 2>/dev/null && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    sleep 0.05
  done
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || falhar "weston did not start"
}

# The whole output as weston draws it, into $PASTA/tela.png and the captures.
captura_weston() {
  rm -rf "$PASTA/tiro" && mkdir -p "$PASTA/tiro"
  (cd "$PASTA/tiro" && WAYLAND_DEBUG= weston-screenshooter >/dev/null 2>&1) || falhar "weston-screenshooter failed"
  mv "$PASTA"/tiro/*.png "$PASTA/tela.png"
  cp "$PASTA/tela.png" "$CAPTURAS/$NOME_TESTE-$1.png"
}

# openbox with its stock settings (a home of its own, so no user's config is read).
iniciar_openbox() {
  mkdir -p "$PASTA/casa"
  HOME="$PASTA/casa" XDG_CONFIG_HOME="$PASTA/casa/.config" openbox --sm-disable >"$PASTA/openbox.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  falhar "openbox did not start"
}

# The program, in the background, its output in the test's folder.
abrir_cliente() {
  "$CLIENTE" >"$PASTA/cliente.log" 2>&1 &
  CLIENTE_PID=$!
  PIDS+=($CLIENTE_PID)
}

iniciar_servidor() {
  local banco="$PASTA/demo.db"
  "$SERVIDOR" gerar-demo --banco "$banco" >/dev/null
  "$SERVIDOR" --banco "$banco" --endereco 127.0.0.1 --porta 455 >"$PASTA/servidor.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 200); do
    (exec 3<>/dev/tcp/127.0.0.1/455) 2>/dev/null && return 0
    sleep 0.05
  done
  falhar "the server did not come up"
}

captura() {
  if [ "$GERENTE" = weston ]; then captura_weston "$1"; else import -window root "$CAPTURAS/$NOME_TESTE-$1.png"; fi
}

# Waits for a window whose caption matches; prints its id.
esperar_janela() {
  local padrao=$1 id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "$padrao" 2>/dev/null | tail -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.05
  done
  return 1
}

# A window's place on the screen and size, without its frame: GX GY GW GH.
# (xdotool counts a window manager's frame offset twice; xwininfo does not.)
geometria() {
  local info
  info=$(xwininfo -id "$1")
  GX=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
  GY=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
  GW=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
  GH=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
}

# The frame a window manager put around a window (left right top bottom), 0 0 0 0 without one.
quadro() {
  local q
  q=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '= .*' | tr -d '=,' || true)
  [ -n "$q" ] && echo $q || echo 0 0 0 0
}

# The main window's geometry, and from it the places of the controls: JX JY
# the client's corner, JW JH the client's size, EW EH the outer size (frame
# included) that the layout follows, MENU the menu bar's height.
medir_janela() {
  local id=$1 l r t b
  geometria "$id"
  JX=$GX JY=$GY JW=$GW JH=$GH
  read -r l r t b < <(quadro "$id")
  EW=$((JW + l + r)) EH=$((JH + t + b))
  # Client area 741 px high below the menu bar (its initial size).
  MENU=$((JH - 741))
}

# The X server (with its window manager, if any), the server and the program,
# up to its main window framed and still: JANELA is its id.
abrir_janela_principal() {
  iniciar_x
  iniciar_servidor
  abrir_cliente
  JANELA=$(esperar_janela '^Quinvara  ') || falhar "the main window did not come up"
  for _ in $(seq 100); do [ "$(quadro "$JANELA")" != "0 0 0 0" ] && break; sleep 0.05; done
  sleep 0.5
}

# Centre of the column box of row $1 (0-13), column $2 (1, 2 or 3).
caixa() {
  local linha=$1 coluna=$2 nl
  case $coluna in 1) nl=40 ;; 2) nl=360 ;; 3) nl=744 ;; esac
  awk -v w="$EW" -v h="$EH" -v nl="$nl" -v i="$linha" -v x0="$JX" -v y0="$JY" -v m="$MENU" 'BEGIN {
    W = w * 15; H = h * 15
    printf "%d %d\n", x0 + W * nl / 17595 + W * 8 / 17595, y0 + m + i * H * 27 / 11850 + 8 }'
}

# A point given in the factor table's integers (window controls, pixels).
ponto_janela() {
  awk -v w="$EW" -v h="$EH" -v nx="$1" -v ny="$2" -v x0="$JX" -v y0="$JY" -v m="$MENU" 'BEGIN {
    printf "%d %d\n", x0 + w * 15 * nx / 17595, y0 + m + h * 15 * ny / 11850 }'
}

# Centre of a control inside a frame: the frame's integers (pixels), then the control's (twips).
ponto_moldura() {
  awk -v w="$EW" -v h="$EH" -v fx="$1" -v fy="$2" -v cx="$3" -v cy="$4" -v cw="$5" -v ch="$6" \
      -v x0="$JX" -v y0="$JY" -v m="$MENU" 'BEGIN {
    W = w * 15; H = h * 15
    printf "%d %d\n", x0 + W * fx / 17595 + W * (cx + cw / 2) / 17595 / 15,
                      y0 + m + H * fy / 11850 + H * (cy + ch / 2) / 11850 / 15 }'
}

# Sends a key to a window with real input events, after giving it the focus.
tecla() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key "$2"
  sleep 0.2
}

# Reads the text of a screen region (x y width height): white or black text, one line.
ler_texto() {
  import -window root -crop "$3x$4+$1+$2" -resize 400% -colorspace gray "$PASTA/ocr.png"
  # Dark text on light reads best; flip a dark background.
  if [ "$(convert "$PASTA/ocr.png" -format '%[fx:mean<0.5]' info:)" = "1" ]; then
    convert "$PASTA/ocr.png" -negate "$PASTA/ocr.png"
  fi
  tesseract "$PASTA/ocr.png" - --psm 7 2>/dev/null | head -n1
}

# Hex RGB of one pixel on screen.
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -n1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n1
}

# Waits up to 5 s for a pixel to take a colour (a loaded machine paints late).
pixel_fica() {
  local x=$1 y=$2 cor=$3
  for _ in $(seq 50); do
    [ "$(pixel "$x" "$y")" = "$cor" ] && return 0
    sleep 0.1
  done
  return 1
}

clicar() {
  xdotool mousemove "$1" "$2" click "${3:-1}"
  sleep 0.15
}

# Opens item $2 (1, 2, …) of the menu whose title is $1 pixels from the
# window's left edge, and waits for a window captioned exactly "Quinvara";
# prints its id. Tries again when a loaded machine opened the menu too late
# for the keys.
abrir_pelo_menu() {
  local x=$1 item=$2 id
  for _ in 1 2 3; do
    xdotool mousemove $((JX + x)) $((JY + MENU / 2)) click 1
    sleep 0.5
    for _ in $(seq "$item"); do xdotool key Down; done
    xdotool key Return
    for _ in $(seq 100); do
      id=$(xdotool search --onlyvisible --name '^Quinvara$' 2>/dev/null | tail -n1 || true)
      if [ -n "$id" ]; then echo "$id"; return 0; fi
      sleep 0.05
    done
    xdotool key Escape
  done
  return 1
}

# How many visible windows are captioned exactly "Quinvara" (message boxes, Form2, Form5).
janelas_secundarias() {
  xdotool search --onlyvisible --name '^Quinvara$' 2>/dev/null | wc -l
}

# Where runs of one colour (e.g. #FFFFFF) begin along a line of the screen,
# counted from the line's start: "coluna X Y N" looks down, "linha X Y N" right;
# runs shorter than the optional sixth argument are left out (text, not boxes).
inicios_de_cor() {
  local direcao=$1 x=$2 y=$3 n=$4 cor=$5 minimo=${6:-1} recorte
  if [ "$direcao" = coluna ]; then recorte="1x$n+$x+$y"; else recorte="${n}x1+$x+$y"; fi
  import -window root -crop "$recorte" -depth 8 txt:- | awk -v cor="$cor" -v d="$direcao" -v minimo="$minimo" '
    function fim() { if (inicio >= 0 && v0 - inicio >= minimo) printf "%d ", inicio; inicio = -1 }
    BEGIN { inicio = -1 }
    NR > 1 { split($1, p, /[,:]/); v0 = (d == "coluna") ? p[2] : p[1]
             if (index($0, cor) > 0) { if (inicio < 0) inicio = v0 } else fim() }
    END { v0++; fim() }'
  echo
}

# The tops of the 14 rows' column-1 boxes as drawn, from the client area's top
# (the first white line inside each box's grey edge).
topos_das_linhas() {
  local x y n
  read -r x y < <(caixa 0 1)
  n=$(awk -v h="$EH" 'BEGIN { printf "%d", h * 15 * 27 / 11850 * 14 }')
  inicios_de_cor coluna "$x" $((JY + MENU)) "$n" "#FFFFFF" | awk '{ for (i = 1; i <= NF; i++) printf "%d ", $i - 1; print "" }'
}

# The same tops as the layout gives them for the outer height: row i at i × H × 27/11850.
topos_esperados() {
  awk -v h="$EH" 'BEGIN { a = h * 15 * 27 / 11850; for (i = 0; i < 14; i++) printf "%d ", int(i * a + 0.5); print "" }'
}

# True when two lists of numbers have the same length and differ by at most 1 at each place.
quase_iguais() {
  awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, x, " "); m = split(b, y, " "); if (n != m || n == 0) exit 1
    for (i = 1; i <= n; i++) { d = x[i] - y[i]; if (d > 1 || d < -1) exit 1 } }'
}
