#!/usr/bin/env bash
# A stored light theme (white background, automatic text) is shown at start,
# the colour editor opens from the menu, Enter in it presses no button, its
# colour dialog speaks Portuguese, and the stored file is left as it was.
source "$(dirname "$0")/comum.sh"

# Default marks, chosen text white, background white, automatic text on, one click.
printf '\x00\x00\xff\x00\xff\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00\xff\xff\xff\x00\x01\x00\x00\x00' \
  >"$PASTA/cores.bin"
antes=$(od -An -tx1 "$PASTA/cores.bin")

iniciar_x
iniciar_servidor
abrir_cliente
JANELA=$(esperar_janela '^Quinvara  ') || falhar "the main window did not come up"
sleep 0.5
medir_janela "$JANELA"
captura 1-janela
read -r x y < <(ponto_janela 600 500)
pixel_fica "$x" "$y" "#FFFFFF" || falhar "the window does not show the stored white background"
# The derived text colour is black: the row numbers are drawn dark.
read -r x y < <(ponto_janela 8 0)
escuro=$(import -window root -crop "20x20+$x+$y" -depth 8 -colorspace gray -format '%[fx:minima]' info:)
[ "$escuro" = "0" ] || falhar "row numbers are not drawn in black"

# configurações -> cores
EDITOR=$(abrir_pelo_menu 160 1) || falhar "the colour editor did not open"
sleep 0.3
captura 2-editor
eval "$(xdotool getwindowgeometry --shell "$EDITOR")"
[ "$WIDTH" -ge 400 ] && [ "$WIDTH" -le 560 ] || falhar "the editor is not 7170 twips wide ($WIDTH)"

# Enter and Return neither restore nor save: no "restaurado" or "salvo" box.
tecla "$EDITOR" Return
tecla "$EDITOR" KP_Enter
sleep 0.3
[ "$(janelas_secundarias)" -eq 1 ] || falhar "Enter in the editor opened a message box"
[ "$(od -An -tx1 "$PASTA/cores.bin")" = "$antes" ] || falhar "Enter in the editor wrote cores.bin"

# A click on the first swatch opens the colour dialog, in Portuguese.
geometria "$EDITOR"
clicar $((GX + 20)) $((GY + 28))
DIALOGO=$(esperar_janela '^Selecionar cor$') || falhar "no colour dialog titled 'Selecionar cor'"
sleep 0.3
captura 3-dialogo-de-cor
tecla "$DIALOGO" Escape
sleep 0.3
tecla "$EDITOR" Escape
[ "$(od -An -tx1 "$PASTA/cores.bin")" = "$antes" ] || falhar "cores.bin changed"
echo "PASS"
