#!/usr/bin/env bash
# The maximise button that openbox draws though the window asks for none.
# What openbox reads: the window's Motif hints leave maximise out of its
# functions and decorations (Qt writes them from the window's flags), and
# openbox still lists maximise among the actions it allows, because it never
# lets those hints take a button away; only a window that cannot be moved or
# resized (a minimum size equal to its maximum) loses it there, and this one
# must stay resizable. So the button is made to do nothing that lasts: a
# click on it leaves the window as it was, in place, size and layout.
export E2E_GERENTE=openbox
source "$(dirname "$0")/comum.sh"

abrir_janela_principal
medir_janela "$JANELA"
read -r QL QR QT QB < <(quadro "$JANELA")
motif=$(xprop -id "$JANELA" _MOTIF_WM_HINTS | grep -o '= .*' | tr -d '=,')
read -r bandeiras funcoes decoracoes _ <<<"$motif"
echo "Motif hints: flags $bandeiras, functions $funcoes, decorations $decoracoes"
(( funcoes & 0x10 )) && falhar "the window asks openbox for a maximise function"
(( decoracoes & 0x40 )) && falhar "the window asks openbox for a maximise button"
permitidas=$(xprop -id "$JANELA" _NET_WM_ALLOWED_ACTIONS)
echo "openbox allows: ${permitidas#*= }"
grep -q _NET_WM_ACTION_RESIZE <<<"$permitidas" || falhar "the window cannot be resized by its border"
grep -q _NET_WM_ACTION_MINIMIZE <<<"$permitidas" || falhar "the window cannot be minimised"
grep -q _NET_WM_ACTION_MAXIMIZE <<<"$permitidas" &&
  echo "openbox offers maximise all the same: the Motif hints do not take its button away"

antes="$JX $JY $JW $JH"
vistos=$(topos_das_linhas)
# The maximise button: second from the right of openbox's stock title bar.
botao_x=$((JX - QL + EW - 28)) botao_y=$((JY - QT / 2))
maximizou=
for _ in 1 2 3; do
  xdotool mousemove "$botao_x" "$botao_y"
  sleep 0.3
  xdotool click 1
  # Seen maximised, however briefly: the click took.
  for _ in $(seq 40); do
    geometria "$JANELA"
    if [ "$GW" -gt "$JW" ] || xprop -id "$JANELA" _NET_WM_STATE | grep -q MAXIMIZED; then maximizou=1; break; fi
    sleep 0.02
  done
  [ -n "$maximizou" ] && break
  # Or it went and came back between two looks: the window is where it was either way.
  medir_janela "$JANELA"
  [ "$JX $JY $JW $JH" = "$antes" ] || { maximizou=1; break; }
done
echo "the click maximised the window for a moment: ${maximizou:-not seen}"
captura 1-clique-em-maximizar
for _ in $(seq 100); do
  medir_janela "$JANELA"
  [ "$JX $JY $JW $JH" = "$antes" ] && ! xprop -id "$JANELA" _NET_WM_STATE | grep -q MAXIMIZED && break
  sleep 0.05
done
captura 2-depois
xprop -id "$JANELA" _NET_WM_STATE | grep -q MAXIMIZED && falhar "the window stays maximised"
[ "$JX $JY $JW $JH" = "$antes" ] || falhar "the maximise button changed the window: $antes -> $JX $JY $JW $JH"
for _ in $(seq 25); do
  depois=$(topos_das_linhas)
  [ "$depois" = "$vistos" ] && break
  sleep 0.2
done
[ "$depois" = "$vistos" ] || falhar "the maximise button changed the layout: $vistos -> $depois"
echo "PASS"
