# shellcheck shell=bash
# Shared by the install tests: an install of this build that writes its
# manifest into a folder of the test's own, never into the build's, where a
# real install's manifest may lie.

# preparar_instalacao BUILD FOLDER: the build's install script, its manifest
# (written by CMake at the end, and by cmake/manifesto.cmake as it goes)
# going to FOLDER/manifestos; sets INSTALAR_SCRIPT.
preparar_instalacao() {
  local build=$1 pasta=$2
  mkdir -p "$pasta/manifestos"
  INSTALAR_SCRIPT="$pasta/cmake_install.cmake"
  sed "s|\"$build/\${CMAKE_INSTALL_MANIFEST}\"|\"$pasta/manifestos/\${CMAKE_INSTALL_MANIFEST}\"|g" \
    "$build/cmake_install.cmake" >"$INSTALAR_SCRIPT"
  if [ "$(grep -cF "\"$pasta/manifestos/\${CMAKE_INSTALL_MANIFEST}\"" "$INSTALAR_SCRIPT")" -ne 2 ] ||
     grep -qF "\"$build/\${CMAKE_INSTALL_MANIFEST}\"" "$INSTALAR_SCRIPT"; then
    echo "FAIL: the install script writes its manifest somewhere else than these tests expect" >&2
    exit 1
  fi
}

# instalar PREFIX [COMPONENT]: as cmake --install build --prefix PREFIX [--component COMPONENT] --strip.
instalar() {
  local componente=()
  [ -z "${2:-}" ] || componente=(-DCMAKE_INSTALL_COMPONENT="$2")
  cmake -DCMAKE_INSTALL_PREFIX="$1" "${componente[@]}" -DCMAKE_INSTALL_DO_STRIP=1 \
    -P "$INSTALAR_SCRIPT" >"$(dirname "$INSTALAR_SCRIPT")/instalar.log" 2>&1 || {
    cat "$(dirname "$INSTALAR_SCRIPT")/instalar.log" >&2
    echo "FAIL: the install into $1 failed" >&2
    exit 1
  }
}

# Whether this runs as the machine's root, who can act as a plain user.
root_de_verdade() { [ "$(id -u)" -eq 0 ] && [ "$(awk '{print $2}' /proc/self/uid_map)" = 0 ]; }
# shellcheck disable=SC2034  # for the scripts that source this one
COMO_COMUM=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# jogador_sem_escrita FOLDER: a player with a home of their own under $PASTA
# who cannot write FOLDER; sets COMO, the prefix that runs a program as them.
# The machine's root acts as a plain user. Root of a user namespace would
# write there anyway: without capabilities the folder's mode holds for it too.
jogador_sem_escrita() {
  export HOME="$PASTA/casa"
  unset XDG_CONFIG_HOME
  mkdir -p "$HOME"
  if root_de_verdade; then
    COMO=("${COMO_COMUM[@]}")
    chown 65534:65534 "$HOME" "$XDG_RUNTIME_DIR"
  else
    COMO=(setpriv --bounding-set=-all --inh-caps=-all)
    chmod 555 "$1"
  fi
}
