#!/usr/bin/env bash
# At a scale factor of 1.5 the window's first size (1165 x 741 of its pixels
# under the menu bar, 1748 x 1138 of the screen's) does not fit a screen of
# 1280 x 1024: under openbox it fits the screen, frame included, and the
# board, the list and the count label below it are all on the screen.
export E2E_GERENTE=openbox
source "$(dirname "$0")/comum.sh"
export QT_SCALE_FACTOR=1.5

abrir_janela_principal
geometria "$JANELA"
read -r QL QR QT QB < <(quadro "$JANELA")
for _ in $(seq 50); do
  geometria "$JANELA"
  read -r QL QR QT QB < <(quadro "$JANELA")
  [ $((GY + GH + QB)) -le 1024 ] && [ $((GX + GW + QR)) -le 1280 ] && break
  sleep 0.1
done
captura 1-janela
echo "client ${GW}x$GH at $GX,$GY, frame $QL $QR $QT $QB"
[ $((GX - QL)) -ge 0 ] && [ $((GY - QT)) -ge 0 ] || falhar "the frame starts off the screen"
[ $((GX + GW + QR)) -le 1280 ] || falhar "the window is wider than the screen: $((GW + QL + QR))"
[ $((GY + GH + QB)) -le 1024 ] || falhar "the window reaches below the screen: bottom at $((GY + GH + QB))"
# The count label's row, 0.9 of the client area down, and the last board row, are drawn on the screen.
pixel_fica $((GX + GW / 2)) $((GY + GH - 2)) "#000000" || falhar "the bottom of the client area is not the window's black"
echo "PASS"
