#!/usr/bin/env bash
# Installs into a temporary prefix and removes again, as the README says:
# the client's component puts a stripped executable that starts and writes
# its cores.bin beside itself, a menu entry that desktop-file-validate passes
# and that names that executable, and the icons in every size; the removal
# takes away every file that an install put there and the folders it left
# empty, keeps cores.bin and the files of others, says where it left
# cores.bin, and says what to run when it may not remove a file. The build
# the README names makes every file the installs take, and an install that
# fails half-way leaves nothing the removal does not take away.
# Arguments: the build folder.
set -euo pipefail
BUILD=$1

T=$(mktemp -d)
chmod 755 "$T"
trap 'chmod -R u+w "$T" 2>/dev/null; rm -rf "$T"' EXIT
falhar() { echo "FAIL ($caso): $*" >&2; exit 1; }
caso=preparo

source "$(dirname "$0")/comum.sh"
preparar_instalacao "$BUILD" "$T"
remover() { cmake -DPASTA_MANIFESTOS="$T/manifestos" -P "$BUILD/desinstalar.cmake" "$@"; }

# What the installs take from the build folder, that the build makes, must
# come out of the builds the README and scripts/run name: a file made only
# by a full build fails the install after a partial one. Read from the
# build's own graph (ninja -t graph: every file a target needs, to the end).
caso="the named builds make what the installs take"
if [ -f "$BUILD/build.ninja" ]; then
  saidas=$(ninja -C "$BUILD" -t targets all | sed 's/: [^:]*$//' | sort -u)
  # Each file(INSTALL …) statement, one line or several.
  tomados=$(find "$BUILD" -name cmake_install.cmake -exec awk '/file\(INSTALL/ { dentro = 1 }
      dentro { print } dentro && /\)[[:space:]]*$/ { dentro = 0 }' {} + |
    grep -o '"[^"]*"' | tr -d '"' | sed -n "s|^$BUILD/||p" | sort -u)
  [ -n "$tomados" ] || falhar "no install rule takes a file from $BUILD"
  # build | its targets
  construcoes=(
    "scripts/build quinvara quinvara-servidor (the README, scripts/run)|quinvara quinvara-servidor"
  )
  for linha in "${construcoes[@]}"; do
    IFS='|' read -r nome alvos <<<"$linha"
    # shellcheck disable=SC2086
    feitos=$(ninja -C "$BUILD" -t graph $alvos | grep -o 'label="[^"]*"' | sed 's/^label="//; s/"$//' | sort -u)
    faltam=$(comm -12 <(echo "$tomados") <(echo "$saidas") | comm -23 - <(echo "$feitos"))
    [ -z "$faltam" ] || falhar "after $nome, the install lacks: $faltam"
  done
  echo "$caso: PASS"
else
  echo "$caso: left out (not a Ninja build)"
fi

# What an install of the client must hold, and what it does.
conferir_cliente() {
  local p=$1 tamanho exec
  [ -x "$p/bin/quinvara" ] || falhar "no executable $p/bin/quinvara"
  if readelf -S --wide "$p/bin/quinvara" | grep -E '\.symtab|\.debug_'; then
    falhar "the installed executable is not stripped"
  fi
  desktop-file-validate "$p/share/applications/quinvara.desktop" >"$T/validar.log" 2>&1 || true
  [ ! -s "$T/validar.log" ] || { cat "$T/validar.log" >&2; falhar "desktop-file-validate complains about the installed entry"; }
  exec=$(grep '^Exec=' "$p/share/applications/quinvara.desktop")
  case "$p" in
    *" "*) [ "$exec" = "Exec=\"$p/bin/quinvara\"" ] || falhar "the entry's $exec does not quote $p/bin/quinvara" ;;
    *) [ "$exec" = "Exec=$p/bin/quinvara" ] || falhar "the entry's $exec does not name $p/bin/quinvara" ;;
  esac
  for tamanho in 16 32 48 64 128 256; do
    [ "$(identify -format '%wx%h' "$p/share/icons/hicolor/${tamanho}x$tamanho/apps/quinvara.png")" = "${tamanho}x$tamanho" ] ||
      falhar "no $tamanho×$tamanho icon"
  done
  grep -q '<svg' "$p/share/icons/hicolor/scalable/apps/quinvara.svg" || falhar "no scalable icon"

  # The stripped program starts and makes its cores.bin beside itself (it then
  # waits on a message about the server, which is not the point here).
  mkdir -p "$T/run"
  chmod 700 "$T/run"
  XDG_RUNTIME_DIR="$T/run" QT_QPA_PLATFORM=offscreen "$p/bin/quinvara" >/dev/null 2>&1 &
  local cliente=$!
  for _ in $(seq 200); do [ -e "$p/bin/cores.bin" ] && break; sleep 0.05; done
  kill -9 "$cliente" 2>/dev/null || true
  wait "$cliente" 2>/dev/null || true
  [ -e "$p/bin/cores.bin" ] || falhar "the installed program did not write its cores.bin beside itself"
  # A theme saved by the player, which the removal must keep.
  printf '\x00\x00\xff\x00\xff\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x01\x00' \
    >"$p/bin/cores.bin"
}

# After a removal: cores.bin and the files of others, in the prefix's top folders.
conferir_restos() {
  local p=$1; shift
  local esperado restos
  esperado=$(printf '%s\n' bin/cores.bin "$@" | sort)
  restos=$(cd "$p" && find . -mindepth 1 ! -type d | sed 's|^\./||' | sort)
  [ "$restos" = "$esperado" ] || falhar "left behind:"$'\n'"$restos"$'\n'"expected:"$'\n'"$esperado"
  restos=$(cd "$p" && find . -mindepth 2 -type d -empty | sed 's|^\./||')
  [ -z "$restos" ] || falhar "empty folders left behind: $restos"
  cmp -s "$p/bin/cores.bin" <(printf '\x00\x00\xff\x00\xff\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x01\x00') ||
    falhar "cores.bin changed"
}

# case | prefix | components installed one after the other ("-" = the whole install) | others' files
casos=(
  "cliente|$T/pre|cliente|"
  "both components, a prefix with a space, others' files|$T/pre fixo|cliente servidor|share/applications/outro.desktop bin/outro"
  "whole install, its manifest naming cores.bin|$T/tudo|-|share/icons/hicolor/48x48/apps/outro.png"
)
for linha in "${casos[@]}"; do
  IFS='|' read -r caso p componentes outros <<<"$linha"
  rm -f "$T/manifestos"/*
  for f in $outros; do mkdir -p "$(dirname "$p/$f")"; echo outro >"$p/$f"; done
  for c in $componentes; do
    if [ "$c" = - ]; then instalar "$p"; else instalar "$p" "$c"; fi
  done
  [ ! -e "$p/bin/quinvara-servidor" ] || [ "$componentes" != cliente ] ||
    falhar "the client's component installs the server"
  conferir_cliente "$p"
  # An install that ships a cores.bin of its own still leaves the player's.
  [ "$componentes" != - ] || printf '\n%s\n' "$p/bin/cores.bin" >>"$T/manifestos/install_manifest.txt"

  remover >"$T/remover.log" 2>&1 || { cat "$T/remover.log" >&2; falhar "the removal failed"; }
  grep -q "Left $p/bin/cores.bin" "$T/remover.log" || falhar "the removal did not say that it left cores.bin"
  # shellcheck disable=SC2086
  conferir_restos "$p" $outros
  [ -z "$(ls "$T/manifestos")" ] || falhar "a manifest of a finished removal is still there"
  remover >"$T/remover.log" 2>&1 || falhar "a second removal failed"
  grep -q "Nothing is installed" "$T/remover.log" || falhar "a second removal did not say that nothing is installed"
  echo "$caso: PASS"
done

# A file that the removal may not remove: it says so, names the command that
# can, keeps the manifest and fails; the command it names then removes it.
caso="a file it may not remove"
p="$T/raiz"
rm -f "$T/manifestos"/*
instalar "$p" cliente
chmod 555 "$p/share/applications"
sem_permissao=()
if root_de_verdade; then
  # Root passes every permission bit. In a user namespace of its own with no
  # id mapped it keeps only the owner's bits: it still reads the build, even
  # in a clone under a folder only root may enter, but cannot remove from the
  # folder made read-only. Without user namespaces, a plain user stands in.
  if unshare --user true 2>/dev/null; then
    sem_permissao=(unshare --user)
  else
    sem_permissao=("${COMO_COMUM[@]}")
  fi
fi
codigo=0
"${sem_permissao[@]}" cmake -DPASTA_MANIFESTOS="$T/manifestos" -P "$BUILD/desinstalar.cmake" >"$T/remover.log" 2>&1 || codigo=$?
[ "$codigo" -ne 0 ] || falhar "a removal that could not remove a file succeeded"
grep -q "could not remove" "$T/remover.log" || falhar "it did not say what it could not remove: $(cat "$T/remover.log")"
grep -q -- "-DCOMPONENTE=cliente -P $BUILD/desinstalar.cmake" "$T/remover.log" ||
  falhar "it did not name the command that removes it: $(cat "$T/remover.log")"
[ -e "$T/manifestos/install_manifest_cliente.txt" ] || falhar "the manifest is gone while files are left"
chmod 755 "$p/share/applications"
remover -DCOMPONENTE=cliente >"$T/remover.log" 2>&1 || { cat "$T/remover.log" >&2; falhar "the second try failed"; }
[ -z "$(cd "$p" && find . ! -type d)" ] || falhar "files left after the second try: $(cd "$p" && find . ! -type d)"
echo "$caso: PASS"

# An install that stops half-way, as one after a build that did not make the
# client's manual page stopped: the files it put in place before are in its
# manifest, with those of an earlier install into another prefix, and the
# removal takes them all away.
caso="an install that fails half-way"
rm -f "$T/manifestos"/*
sed "s|\"$BUILD/man/man6/quinvara.6.gz\"|\"$T/falta/quinvara.6.gz\"|" "$BUILD/docs/man/cmake_install.cmake" \
  >"$T/man_install.cmake"
sed "s|include(\"$BUILD/docs/man/cmake_install.cmake\")|include(\"$T/man_install.cmake\")|" "$INSTALAR_SCRIPT" \
  >"$T/falha_install.cmake"
grep -qF "$T/falta/" "$T/man_install.cmake" && grep -qF "include(\"$T/man_install.cmake\")" "$T/falha_install.cmake" ||
  falhar "the install scripts do not take the manual page as this test expects"
instalar "$T/antes" cliente
codigo=0
cmake -DCMAKE_INSTALL_PREFIX="$T/falha" -DCMAKE_INSTALL_COMPONENT=cliente -P "$T/falha_install.cmake" \
  >"$T/falha.log" 2>&1 || codigo=$?
[ "$codigo" -ne 0 ] || falhar "the install without its manual page succeeded"
grep -q "quinvara.6.gz" "$T/falha.log" || falhar "the install failed for another reason: $(cat "$T/falha.log")"
[ -x "$T/falha/bin/quinvara" ] || falhar "the install failed before it put anything in place: nothing to show"
for p in "$T/antes" "$T/falha"; do
  while read -r f; do
    grep -qxF "$p/$f" "$T/manifestos/install_manifest_cliente.txt" || falhar "the manifest does not name $p/$f"
  done < <(cd "$p" && find . ! -type d | sed 's|^\./||')
done
remover >"$T/remover.log" 2>&1 || { cat "$T/remover.log" >&2; falhar "the removal failed"; }
restos=$(find "$T/antes" "$T/falha" ! -type d 2>/dev/null)
[ -z "$restos" ] || falhar "left after the removal: $restos"
echo "$caso: PASS"
