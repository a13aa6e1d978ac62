# Sourced by test scripts that serve on port 455 or on 127.0.0.x: runs the
# calling script again inside a network namespace of its own (a user
# namespace too for a plain user), so that no other test or program meets
# its ports. $1 names the variable that marks the second run; the rest are
# the script's arguments. Exits 77 (skipped) where no namespace can be made.
entrar_em_rede_privada() {
  local marca=$1
  shift
  if [ -z "${!marca:-}" ]; then
    local opcoes
    if [ "$(id -u)" -eq 0 ]; then
      opcoes=(--net)
    else
      opcoes=(--user --map-root-user --net)
    fi
    if ! unshare "${opcoes[@]}" true 2>/dev/null; then
      echo "SKIP: no network namespace can be made here (unshare ${opcoes[*]})"
      exit 77
    fi
    exec unshare "${opcoes[@]}" env "$marca=1" bash "$0" "$@"
  fi
  ip link set lo up
}
