# Shared by the tests of the shops' publishing: a private network namespace
# (port 455 and 8455 are the test's own), a folder of the test's own, the
# server started on a store with its publishing listener.
source "$(dirname "${BASH_SOURCE[0]}")/../common/rede_privada.sh"

PIDS=()
preparar_pasta() {
  PASTA=$(mktemp -d)
  trap limpar EXIT
}

limpar() {
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  [ -n "${PUBLICACAO_MANTER:-}" ] && echo "kept $PASTA" >&2 || rm -rf "$PASTA"
}

falhar() {
  echo "FAIL: $*" >&2
  for f in "$PASTA"/*.log; do
    [ -s "$f" ] && { echo "--- $(basename "$f") (end)" >&2; tail -n 15 "$f" >&2; }
  done
  exit 1
}

esperar_porta() {
  for _ in $(seq 400); do
    (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null && return 0
    sleep 0.05
  done
  falhar "nothing listens on $1:$2"
}

# The server on the store $1, the players on 127.0.0.1:455 and the
# publishing on 127.0.0.1:8455; the rest of the arguments are its own.
iniciar_servidor() {
  local banco=$1
  shift
  "$SERVIDOR" --banco "$banco" --porta 455 --publicacao 127.0.0.1:8455 "$@" >"$PASTA/servidor.log" 2>&1 &
  PIDS+=($!)
  SERVIDOR_PID=$!
  esperar_porta 127.0.0.1 455
  esperar_porta 127.0.0.1 8455
}
