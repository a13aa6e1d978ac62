#!/usr/bin/env bash
# The service as its unit runs it, without systemd as the machine's manager:
# the settings read from the unit file itself (its ExecStart, UMask,
# PrivateMounts, RestrictAddressFamilies, SystemCallFilter,
# SystemCallErrorNumber), applied by hand, the socket handed in by
# systemd-socket-activate, the state folder empty. The service must start,
# tell systemd it is ready, serve, make its store readable by itself alone,
# and stop cleanly. First, that the restrictions bite at all.
# Arguments: the service unit, the restricting helper.
set -euo pipefail
UNIDADE=$1
RESTRINGIR=$2

if [ -z "${DENTRO_DO_NAMESPACE:-}" ]; then
  # A network of its own, so that the unit's port is free; root in it may make the private mounts.
  if [ "$(id -u)" -eq 0 ]; then opcoes=(--net); else opcoes=(--user --map-root-user --net); fi
  if ! unshare "${opcoes[@]}" unshare --mount true 2>/dev/null; then
    echo "SKIP: no network and mount namespace here (unshare ${opcoes[*]})"
    exit 77
  fi
  exec unshare "${opcoes[@]}" env DENTRO_DO_NAMESPACE=1 bash "$0" "$@"
fi
ip link set lo up

falhar() { echo "FAIL: $*" >&2; exit 1; }
valor() { sed -n "s/^$1=//p" "$UNIDADE"; }

# A filter group as a flat list of calls, nested groups opened.
expandir() {
  local item
  for item in "$@"; do
    if [[ $item == @* ]]; then
      # shellcheck disable=SC2046
      expandir $(systemd-analyze syscall-filter "$item" | sed -n '2,$ { /^ *#/d; s/^ *//; /^$/d; p }')
    else
      echo "$item"
    fi
  done
}

[ "$(valor SystemCallErrorNumber)" = EPERM ] || falhar "the unit's refused calls do not fail with EPERM"
permitidas=() negadas=()
while read -r linha; do
  if [[ $linha == "~"* ]]; then
    # shellcheck disable=SC2086
    mapfile -t -O "${#negadas[@]}" negadas < <(expandir ${linha#\~})
  else
    # shellcheck disable=SC2086
    mapfile -t -O "${#permitidas[@]}" permitidas < <(expandir $linha)
  fi
done < <(valor SystemCallFilter)
[ ${#permitidas[@]} -gt 0 ] && [ ${#negadas[@]} -gt 0 ] || falhar "the unit has no system-call filter to try"
familias=$(valor RestrictAddressFamilies | tr ' ' ',')
junta() { local IFS=,; echo "$*"; }
filtro=("$RESTRINGIR" --permitir "$(junta "${permitidas[@]}")" --negar "$(junta "${negadas[@]}")"
  --familias "$familias")

# The restrictions bite: an Internet socket and a call of @resources are refused.
# (Nothing listens on that port: only the refusal's reason tells the two apart.)
recusa=$("${filtro[@]}" -- bash -c 'exec 3<>/dev/tcp/127.0.0.1/9' 2>&1 || true)
grep -q "$(perl -MPOSIX -e 'print strerror(EAFNOSUPPORT)')" <<<"$recusa" ||
  falhar "an Internet socket was allowed under RestrictAddressFamilies=$(valor RestrictAddressFamilies): $recusa"
if "${filtro[@]}" -- renice -n 1 -p $$ >/dev/null 2>&1; then
  falhar "setpriority was allowed under the unit's system-call filter"
fi
"${filtro[@]}" -- true || falhar "the filter refuses even a program that does nothing"

PASTA=$(mktemp -d)
PIDS=()
limpar() {
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$PASTA"
}
trap limpar EXIT

# The unit's own command line, %S being the root of the state folders.
estado="$PASTA/estado"
mkdir -p "$estado/$(valor StateDirectory)"
chmod "$(valor StateDirectoryMode)" "$estado/$(valor StateDirectory)"
read -r -a comando <<<"$(valor ExecStart | sed "s|%S|$estado|g")"
# The unit names the binary of this build or of an install; a package's unit
# names /usr/bin, which the caller gives as SERVIDOR.
[ -z "${SERVIDOR:-}" ] || comando[0]=$SERVIDOR

mascara=$(valor UMask)
montagens=()
[ "$(valor PrivateMounts)" = yes ] && montagens=(unshare --mount --propagation slave)
[ "${#montagens[@]}" -gt 0 ] || falhar "the unit has no PrivateMounts=yes"
listen=$(sed -n 's/^ListenStream=//p' "${UNIDADE%.service}.socket")
[ -n "$listen" ] || falhar "no ListenStream= in the unit's socket"

# systemd-socket-activate hands on only the variables it is told to.
ambiente=()
for v in ASAN_OPTIONS UBSAN_OPTIONS; do [ -z "${!v:-}" ] || ambiente+=(-E "$v"); done
(umask "$mascara" && exec systemd-socket-activate "${ambiente[@]}" -l "$listen" -- \
  "${montagens[@]}" "${filtro[@]}" --notificacoes "$PASTA/notificacoes" -- "${comando[@]}") \
  >"$PASTA/servidor.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do (exec 3<>"/dev/tcp/${listen%:*}/${listen##*:}") 2>/dev/null && break; sleep 0.05; done

resposta=$(curl -s --max-time 20 "http://$listen/menupc") || falhar "no answer from the restricted service: $(cat "$PASTA/servidor.log")"
[ "$(printf '%s' "$resposta" | grep -c $'\r$')" -ge 14 ] || falhar "the contest did not come back whole: $resposta"
for _ in $(seq 100); do grep -q '^READY=1' "$PASTA/notificacoes" 2>/dev/null && break; sleep 0.05; done
grep -q '^READY=1' "$PASTA/notificacoes" || falhar "the service never told systemd it was ready: $(cat "$PASTA/servidor.log")"

banco=$(printf '%s\n' "${comando[@]}" | grep -A1 -x -- --banco | tail -n1)
[ -f "$banco" ] || falhar "the store was not made in the empty state folder"
while read -r modo nome; do
  [ $((8#$modo & 8#077)) -eq 0 ] || falhar "$nome is mode $modo: others than the service may read it (UMask=$mascara)"
done < <(find "$estado" -mindepth 2 -printf '%m %p\n')
grep -q "^UMask=0077$" "$UNIDADE" || falhar "the unit's UMask is $mascara"

kill -TERM "${PIDS[0]}"
rc=0
wait "${PIDS[0]}" || rc=$?
PIDS=()
[ "$rc" -eq 0 ] || falhar "the service did not stop cleanly (exit $rc): $(cat "$PASTA/servidor.log")"
grep -q '^STOPPING=1' "$PASTA/notificacoes" || falhar "the service did not tell systemd it was stopping"
echo "PASS: served $(grep -c $'\r$' <<<"$resposta") lines under the unit's restrictions"
