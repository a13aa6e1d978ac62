#!/usr/bin/env bash
# scripts/captura-readme still makes the README's picture from the real
# program: it ends well, and the picture is the framed main window with the
# three kinds of mark on it.
# Arguments: the source folder, the folder holding both programs.
set -euo pipefail
RAIZ=$1
PROGRAMAS=$2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
falhar() { echo "FAIL: $*" >&2; exit 1; }

codigo=0
QUINVARA_BUILD="$PROGRAMAS" timeout 120 "$RAIZ/scripts/captura-readme" "$T/quinvara.png" || codigo=$?
[ "$codigo" -ne 77 ] || exit 77
[ "$codigo" -eq 0 ] || falhar "scripts/captura-readme ended with $codigo"
read -r largura altura < <(identify -format '%w %h\n' "$T/quinvara.png")
# The client area starts at 17475 × 11115 twips (1165 × 741 pixels), under a
# menu bar, in a frame a few pixels wide with a title bar; the screen is 1280 × 1024.
[ "$largura" -ge 1165 ] && [ "$largura" -le 1200 ] && [ "$altura" -gt 760 ] && [ "$altura" -le 840 ] ||
  falhar "the picture is ${largura}×$altura, not the framed main window"
cores=$(convert "$T/quinvara.png" -format %c histogram:info:-)
for cor in '#0000FF' '#FFFF00' '#FF0000'; do
  grep -qi "$cor" <<<"$cores" || falhar "no mark of colour $cor in the picture"
done
echo PASS
