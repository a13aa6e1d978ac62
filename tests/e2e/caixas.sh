#!/usr/bin/env bash
# Message boxes and the colour editor under a real window manager (openbox):
# a box's title bar shows its whole caption, closing a box gives the keys
# back to the window that owned it, and the editor shown again after
# "Salvar" stands where it was.
export E2E_GERENTE=openbox
source "$(dirname "$0")/comum.sh"

abrir_janela_principal
medir_janela "$JANELA"

# The caption as openbox draws it in the box's title bar, between the icon
# at its left and the buttons at its right.
titulo() {
  local l r t b
  geometria "$1"
  read -r l r t b < <(quadro "$1")
  ler_texto $((GX - l + 24)) $((GY - t)) $((GW + l + r - 24 - 66)) "$t"
}

# Waits for the window manager to name $1 the active window.
fica_ativa() {
  for _ in $(seq 50); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Closes box $1 with Return and checks what comes back: the main window active.
fechar_e_ver_dono() {
  tecla "$1" Return
  for _ in $(seq 40); do xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || break; sleep 0.05; done
  fica_ativa "$JANELA" || falhar "after '$2' closed the active window is $(xdotool getactivewindow 2>/dev/null), not the main window"
}

# "sem resultados": a shop search for a name no shop has.
read -r x y < <(ponto_moldura 856 216 360 600 1575 285)
clicar "$x" "$y"
xdotool type --delay 20 zzzzqq
read -r x y < <(ponto_moldura 856 216 2880 600 1455 255)
clicar "$x" "$y"
CAIXA=$(esperar_janela '^Quinvara$') || falhar "the search showed no 'sem resultados'"
sleep 0.5
captura 1-sem-resultados
lido=$(titulo "$CAIXA")
geometria "$CAIXA"
echo "the 'sem resultados' box is ${GW} px wide; its title bar reads '$lido'"
[[ "$lido" == *Quinvara* ]] || falhar "the title bar of 'sem resultados' reads '$lido', not 'Quinvara'"
# Minimised from the title bar's button (openbox offers it on every dialog):
# the box comes straight back, still the one to answer.
read -r l r t b < <(quadro "$CAIXA")
echo "the box's allowed actions: $(xprop -id "$CAIXA" _NET_WM_ALLOWED_ACTIONS | cut -d= -f2)"
xprop -id "$CAIXA" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE && falhar "the box may be maximised"
xdotool windowminimize "$CAIXA"
normal=
for _ in $(seq 50); do
  sleep 0.1
  xprop -id "$CAIXA" WM_STATE | grep -q Normal && [ "$(xdotool getactivewindow 2>/dev/null)" = "$CAIXA" ] && { normal=1; break; }
done
captura 1-minimizada-volta
[ -n "$normal" ] || falhar "the minimised box stays minimised ($(xprop -id "$CAIXA" WM_STATE | grep state))"
fechar_e_ver_dono "$CAIXA" "sem resultados"

# The colour editor, "Salvar", the "salvo" box, and the editor again.
EDITOR=$(abrir_pelo_menu 160 1) || falhar "the colour editor did not open"
sleep 0.5
geometria "$EDITOR"
antes="$GX $GY"
# "Salvar": 5760, 4080, 1215 x 375 twips in the editor.
clicar $((GX + (5760 + 1215 / 2) / 15)) $((GY + (4080 + 375 / 2) / 15))
CAIXA=$(esperar_janela '^Quinvara$' ) || falhar "'Salvar' showed nothing"
for _ in $(seq 40); do [ "$CAIXA" != "$EDITOR" ] && break; CAIXA=$(xdotool search --onlyvisible --name '^Quinvara$' | tail -n1); sleep 0.05; done
sleep 0.5
captura 2-salvo
lido=$(titulo "$CAIXA")
geometria "$CAIXA"
texto=$(ler_texto "$GX" "$GY" "$GW" $((GH / 2)))
[[ "$texto" == *salvo* ]] || falhar "'Salvar' showed '$texto', not 'salvo'"
echo "the 'salvo' box is ${GW} px wide; its title bar reads '$lido'"
[[ "$lido" == *Quinvara* ]] || falhar "the title bar of 'salvo' reads '$lido', not 'Quinvara'"
fechar_e_ver_dono "$CAIXA" "salvo"
for vez in 2 3; do
  EDITOR=$(abrir_pelo_menu 160 1) || falhar "the colour editor did not open again"
  sleep 0.5
  geometria "$EDITOR"
  echo "the editor, shown $vez times, stands at $GX,$GY (first $antes)"
  [ "$GX $GY" = "$antes" ] || falhar "shown again the editor moved from $antes to $GX $GY"
  captura "3-editor-$vez"
  tecla "$EDITOR" Escape
  sleep 0.5
done
echo "PASS"
