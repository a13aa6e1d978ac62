#!/usr/bin/env bash
# Under a real window manager (openbox): the first layout already follows the
# window's outer size, frame included; minimising and restoring keep it; the
# window cannot be maximised; the details window is 75 % of the screen with
# its frame, where openbox puts new windows; and the window manager's close
# button asks "deseja fechar?" before the program ends.
export E2E_GERENTE=openbox
source "$(dirname "$0")/comum.sh"

abrir_janela_principal
medir_janela "$JANELA"
read -r QL QR QT QB < <(quadro "$JANELA")
echo "frame $QL $QR $QT $QB, client ${JW}x$JH at $JX,$JY, outer ${EW}x$EH"
[ "$QT" -gt 0 ] || falhar "openbox gave the window no title bar"
captura 1-primeira

# The first layout, before any resize: the rows stand H x 27/11850 apart, H the outer height.
esperados=$(topos_esperados)
# A loaded machine paints late: look again for up to 5 s.
for _ in $(seq 25); do
  vistos=$(topos_das_linhas)
  quase_iguais "$esperados" "$vistos" && break
  sleep 0.2
done
echo "row tops: expected $esperados; on screen $vistos"
quase_iguais "$esperados" "$vistos" || falhar "the first layout does not follow the outer size"
# The three boxes of row 0 stand at W x 40, 360 and 744 / 17595, W the outer width.
read -r _ y < <(caixa 0 1)
esperadas=$(awk -v w="$EW" 'BEGIN { for (i = 1; i <= 3; i++) { split("40 360 744", n, " "); printf "%d ", int(w * 15 * n[i] / 17595 + 0.5) } }')
vistas=$(inicios_de_cor linha "$JX" "$y" "$JW" "#FFFFFF" 12 | awk '{ for (i = 1; i <= NF; i++) printf "%d ", $i - 1 }')
echo "row 0 boxes: expected $esperadas; on screen $vistas"
quase_iguais "$esperadas" "$vistas" || falhar "the boxes of row 0 do not follow the outer width"

# Minimise, restore: the same window, laid out the same.
xdotool windowminimize "$JANELA"
for _ in $(seq 100); do xprop -id "$JANELA" WM_STATE | grep -q Iconic && break; sleep 0.05; done
xprop -id "$JANELA" WM_STATE | grep -q Iconic || falhar "the window did not minimise"
xdotool windowactivate "$JANELA" 2>/dev/null || true
for _ in $(seq 100); do xprop -id "$JANELA" WM_STATE | grep -q Normal && break; sleep 0.05; done
sleep 0.5
captura 2-restaurada
antes="$JX $JY $JW $JH"
medir_janela "$JANELA"
[ "$JX $JY $JW $JH" = "$antes" ] || falhar "restoring moved or resized the window ($antes -> $JX $JY $JW $JH)"
for _ in $(seq 25); do
  depois=$(topos_das_linhas)
  [ "$depois" = "$vistos" ] && break
  sleep 0.2
done
[ "$depois" = "$vistos" ] || falhar "restoring changed the layout: $vistos -> $depois"

# No maximising: neither by the title bar's double click nor by asking the window manager.
echo "allowed actions: $(xprop -id "$JANELA" _NET_WM_ALLOWED_ACTIONS | cut -d= -f2)"
maximizada() { xprop -id "$JANELA" _NET_WM_STATE | grep -q MAXIMIZED; }
xdotool mousemove $((JX + JW / 2)) $((JY - QT / 2)) click --repeat 2 --delay 60 1
sleep 1
captura 3-duplo-clique-no-titulo
wmctrl -i -r "$JANELA" -b add,maximized_vert,maximized_horz
sleep 1
maximizada && falhar "the window stays maximised"
medir_janela "$JANELA"
[ "$JX $JY $JW $JH" = "$antes" ] || falhar "the window was maximised ($antes -> $JX $JY $JW $JH)"
[ "$(topos_das_linhas)" = "$vistos" ] || falhar "an attempt to maximise changed the layout"

# The details window: 75 % of the 1280 x 1024 screen with its frame, placed by openbox.
RANKING=$(abrir_pelo_menu 40 1) || falhar "the ranking did not open"
for _ in $(seq 100); do [ "$(quadro "$RANKING")" != "0 0 0 0" ] && break; sleep 0.05; done
sleep 0.5
captura 4-ranking
geometria "$RANKING"
read -r l r t b < <(quadro "$RANKING")
echo "details window: client ${GW}x$GH at $GX,$GY, frame $l $r $t $b"
largura=$((GW + l + r)) altura=$((GH + t + b))
[ $((largura - 960)) -le 1 ] && [ $((960 - largura)) -le 1 ] || falhar "the details window is $largura wide with its frame, not 960"
[ $((altura - 768)) -le 1 ] && [ $((768 - altura)) -le 1 ] || falhar "the details window is $altura high with its frame, not 768"
if xprop -id "$RANKING" WM_NORMAL_HINTS | grep -q 'specified location'; then
  falhar "the details window asks for a place of its own instead of the window manager's"
fi
tecla "$RANKING" Escape
for _ in $(seq 40); do [ "$(janelas_secundarias)" -eq 0 ] && break; sleep 0.05; done

# The close button of the title bar: the question, "Não" keeps the window.
fechar_pelo_titulo() {
  xdotool mousemove $((JX - QL + EW - 11)) $((JY - QT / 2)) click 1
}
fechar_pelo_titulo
CAIXA=$(esperar_janela '^Quinvara$') || falhar "closing from the title bar asked nothing"
sleep 0.3
captura 5-pergunta
geometria "$CAIXA"
for _ in $(seq 10); do
  texto=$(ler_texto "$GX" "$GY" "$GW" $((GH / 2)))
  [[ "$texto" == *"deseja fechar"* ]] && break
  sleep 0.3
done
echo "the question reads '$texto'"
[[ "$texto" == *"deseja fechar"* ]] || falhar "the question is '$texto', not 'deseja fechar?'"
tecla "$CAIXA" Escape
sleep 0.5
kill -0 "$CLIENTE_PID" 2>/dev/null || falhar "the program ended after 'Não'"
[ "$(janelas_secundarias)" -eq 0 ] || falhar "the question did not go away"

# Again, and "Sim" (the default, Enter) ends the program.
fechar_pelo_titulo
CAIXA=$(esperar_janela '^Quinvara$') || falhar "the second close asked nothing"
tecla "$CAIXA" Return
for _ in $(seq 100); do kill -0 "$CLIENTE_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$CLIENTE_PID" 2>/dev/null && falhar "the program did not end after 'Sim'"
codigo=0
wait "$CLIENTE_PID" || codigo=$?
[ "$codigo" -eq 0 ] || falhar "the program ended with code $codigo"
echo "PASS"
