#!/usr/bin/env bash
# Under a real window manager (openbox): started again while it runs, the
# program brings the window the player already has to the front, minimised
# or not, and the second start ends at once without a window of its own.
export E2E_GERENTE=openbox
source "$(dirname "$0")/comum.sh"

abrir_janela_principal

segunda() {
  local inicio codigo=0
  inicio=$(date +%s%N)
  "$CLIENTE" >"$PASTA/segunda.log" 2>&1 || codigo=$?
  echo "the second start ended with code $codigo after $(( ($(date +%s%N) - inicio) / 1000000 )) ms"
  [ "$codigo" -eq 0 ] || falhar "the second start ended with code $codigo"
  [ ! -s "$PASTA/segunda.log" ] || falhar "the second start said: $(cat "$PASTA/segunda.log")"
  [ $(( ($(date +%s%N) - inicio) / 1000000 )) -le 5000 ] || falhar "the second start did not end at once"
  [ "$(xdotool search --onlyvisible --name '^Quinvara' | wc -l)" -eq 1 ] || falhar "the second start made a window"
  kill -0 "$CLIENTE_PID" || falhar "the first instance ended"
}

fica_ativa() {
  for _ in $(seq 50); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$JANELA" ] && return 0
    sleep 0.1
  done
  return 1
}

# Minimised.
xdotool windowminimize "$JANELA"
for _ in $(seq 100); do xprop -id "$JANELA" WM_STATE | grep -q Iconic && break; sleep 0.05; done
xprop -id "$JANELA" WM_STATE | grep -q Iconic || falhar "the window did not minimise"
captura 1-minimizada
segunda
for _ in $(seq 50); do xprop -id "$JANELA" WM_STATE | grep -q Normal && break; sleep 0.1; done
captura 2-de-volta
xprop -id "$JANELA" WM_STATE | grep -q Normal || falhar "the minimised window was not restored"
fica_ativa || falhar "the restored window is not active ($(xdotool getactivewindow 2>/dev/null))"

# Behind another window that has the focus: a window of another program.
xmessage -name outra -geometry 1200x1000+0+0 "outra janela" &
PIDS+=($!)
OUTRA=$(esperar_janela '^outra$') || OUTRA=$(esperar_janela 'xmessage') || falhar "the other window did not come up"
xdotool windowactivate --sync "$OUTRA" 2>/dev/null || true
for _ in $(seq 50); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$OUTRA" ] && break; sleep 0.1; done
[ "$(xdotool getactivewindow 2>/dev/null)" = "$OUTRA" ] || falhar "the other window did not take the focus"
captura 3-coberta
segunda
fica_ativa || falhar "the covered window is not active ($(xdotool getactivewindow 2>/dev/null))"
captura 4-na-frente
echo "PASS"
