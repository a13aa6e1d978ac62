#!/usr/bin/env bash
# The menu entry passes desktop-file-validate without a word (one main
# category among others), and the icons are the drawing's: every bitmap size
# is what scripts/icones makes from app/recursos/quinvara.svg, and the drawing
# at 256 × 256 is the window's icon, app/recursos/quinvara.png.
# Arguments: the source folder.
set -euo pipefail
RAIZ=$1
R="$RAIZ/app/recursos"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
falhar() { echo "FAIL: $*" >&2; exit 1; }

saida=$(desktop-file-validate "$R/quinvara.desktop" 2>&1) || falhar "desktop-file-validate fails: $saida"
[ -z "$saida" ] || falhar "desktop-file-validate says: $saida"
grep -qx 'Icon=quinvara' "$R/quinvara.desktop" || falhar "the entry does not name the icon quinvara"
grep -qx 'Exec=quinvara' "$R/quinvara.desktop" || falhar "the entry has no Exec=quinvara for the install to point at the executable"

# Normalised root mean square difference of two pictures of one size, 0 to 1.
# (compare exits 1 whenever they differ at all.)
diferenca() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/'; }

# size | committed bitmap | largest difference from the drawing
casos=(
  "16|$R/icones/quinvara-16.png|0.02"
  "32|$R/icones/quinvara-32.png|0.02"
  "48|$R/icones/quinvara-48.png|0.02"
  "64|$R/icones/quinvara-64.png|0.02"
  "128|$R/icones/quinvara-128.png|0.02"
  "256|$R/quinvara.png|0.01"
)
for caso in "${casos[@]}"; do
  IFS='|' read -r tamanho png limite <<<"$caso"
  [ "$(identify -format '%wx%h' "$png")" = "${tamanho}x$tamanho" ] || falhar "$png is not $tamanho × $tamanho"
  rsvg-convert -w "$tamanho" -h "$tamanho" "$R/quinvara.svg" -o "$T/desenho.png"
  d=$(diferenca "$T/desenho.png" "$png")
  awk -v d="$d" -v l="$limite" 'BEGIN { exit !(d <= l) }' ||
    falhar "$png differs from the drawing at $tamanho × $tamanho by $d (at most $limite): run scripts/icones"
  echo "$tamanho: $d"
done
echo PASS
