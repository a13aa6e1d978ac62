#!/usr/bin/env bash
# scripts/run while a Quinvara started by it is running for the same user,
# with a display and without one: it says that another Quinvara is running,
# exits non-zero, and leaves the running one and the last good screenshot
# alone. Once the first has ended, a headless run comes up and writes a new
# screenshot. Run as root and as a plain user (who goes through the private
# namespace), with no XDG_RUNTIME_DIR: the client's runtime folder is then the
# user's own, so Qt prints no warning about it and the lock is the user's.
# Arguments: the source folder, the client, the server.
set -euo pipefail
RAIZ=$1
CLIENTE=$2
SERVIDOR=$3

# A network namespace of its own, for port 455, and a folder of X sockets of
# its own: the plain user's programs reach the test's X server from a nested
# network namespace through its socket file, which no X server elsewhere on
# the machine may then replace or remove.
if [ -z "${DENTRO:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then opcoes=(--net --mount); else opcoes=(--user --map-root-user --net --mount); fi
  if ! unshare "${opcoes[@]}" true 2>/dev/null; then
    echo "SKIP: no private namespaces can be made here (unshare ${opcoes[*]})"
    exit 77
  fi
  exec unshare "${opcoes[@]}" env DENTRO=1 bash "$0" "$@"
fi
ip link set lo up
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix

PASTA=$(mktemp -d)
chmod 755 "$PASTA"
PIDS=()
limpar() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$PASTA"
}
trap limpar EXIT
falhar() {
  echo "FAIL ($quem): $*" >&2
  for f in "$PASTA"/*/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; } >&2; done
  exit 1
}
quem=preparo

# An X server of the test's own, open to every local user. Its display is
# named: one chosen by -displayfd may lose its socket file to another test's.
TELA=
for _ in 1 2 3 4 5; do
  n=$("$RAIZ/scripts/xvfb-livre")
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$PASTA/xvfb.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do
    kill -0 "${PIDS[-1]}" 2>/dev/null || break
    if [ "$( { tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "${PIDS[-1]}" ] &&
       DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then TELA=":$n"; break; fi
    sleep 0.05
  done
  [ -z "$TELA" ] || break
done
[ -n "$TELA" ] || falhar "Xvfb did not start"

main_windows() { DISPLAY=$TELA xdotool search --onlyvisible --name '^Quinvara  ' 2>/dev/null | wc -l; }

# The command that runs the rest of the line as the row's user, without a
# display unless the line names one: env's assignments, then the command.
como() {
  local pasta=$1; shift
  COMO=(env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DISPLAY
    TMPDIR="$pasta/tmp" HOME="$pasta/casa" QUINVARA_BUILD="$pasta/build" "$@")
  [ "$quem" = root ] || COMO=(setpriv --reuid=65534 --regid=65534 --clear-groups "${COMO[@]}")
}

linhas_de_caso=(root)
if [ "$(id -u)" -eq 0 ] && [ "$(awk '{print $2}' /proc/self/uid_map)" = 0 ] &&
   setpriv --reuid=65534 --regid=65534 --clear-groups unshare --user --map-root-user --net true 2>/dev/null; then
  linhas_de_caso+=(comum)
else
  echo "note: the plain-user row is left out (needs real root and unprivileged user namespaces)"
fi

for quem in "${linhas_de_caso[@]}"; do
  P="$PASTA/$quem"
  mkdir -p "$P/build/capturas" "$P/tmp" "$P/casa" "$P/fonte/scripts"
  chmod 1777 "$P/tmp"
  cp "$CLIENTE" "$P/build/quinvara"
  # The transport module, where the program looks for it beside a build.
  mkdir -p "$P/build/lib/quinvara"
  cp "$(dirname "$CLIENTE")/lib/quinvara/quinvara-curl.so" "$P/build/lib/quinvara/"
  cp "$SERVIDOR" "$P/build/quinvara-servidor"
  cp "$RAIZ/scripts/run" "$RAIZ/scripts/xvfb-livre" "$P/fonte/scripts/"
  # The last good screenshot, which a failed run must leave as it is.
  convert -size 64x64 xc:'#336699' "$P/build/capturas/quinvara.png"
  cp "$P/build/capturas/quinvara.png" "$P/boa.png"
  [ "$quem" = root ] || chown -R 65534:65534 "$P/build" "$P/casa"
  uid=0; [ "$quem" = root ] || uid=65534

  como "$P" DISPLAY="$TELA" "$P/fonte/scripts/run"
  "${COMO[@]}" >"$P/primeira.log" 2>&1 &
  primeira=$!
  PIDS+=("$primeira")
  for _ in $(seq 300); do
    [ "$(main_windows)" -ge 1 ] && break
    kill -0 "$primeira" 2>/dev/null || falhar "the first scripts/run ended before its window came up"
    sleep 0.1
  done
  [ "$(main_windows)" -eq 1 ] || falhar "the first Quinvara's window did not come up"

  for tela in "$TELA" ""; do
    nome=com_tela; [ -n "$tela" ] || nome=sem_tela
    codigo=0
    como "$P" ${tela:+DISPLAY="$tela"} timeout 60 "$P/fonte/scripts/run"
    "${COMO[@]}" >"$P/$nome.log" 2>&1 || codigo=$?
    [ "$codigo" -ne 0 ] || falhar "$nome: a second scripts/run exited 0"
    [ "$codigo" -ne 124 ] || falhar "$nome: a second scripts/run was still running after 60 s"
    grep -q "Another Quinvara is already running" "$P/$nome.log" ||
      falhar "$nome: a second scripts/run did not say that another Quinvara is running"
    ! grep -q "Screenshot:" "$P/$nome.log" || falhar "$nome: a second scripts/run claimed a screenshot"
    cmp -s "$P/boa.png" "$P/build/capturas/quinvara.png" || falhar "$nome: the good screenshot was replaced"
    kill -0 "$primeira" 2>/dev/null || falhar "$nome: the first scripts/run ended"
    [ "$(main_windows)" -eq 1 ] || falhar "$nome: the first Quinvara's window is gone"
  done

  # The lock lies in the user's own private folder, the same for every run.
  pasta="$P/tmp/quinvara-$uid"
  [ "$(stat -c '%u %a' "$pasta")" = "$uid 700" ] ||
    falhar "the runtime folder $pasta is not private to uid $uid: $(stat -c '%u %a' "$pasta")"
  [ "$(stat -c %u "$pasta/quinvara.lock")" = "$uid" ] || falhar "the lock is not uid $uid's"
  if grep -E "QStandardPaths|XDG_RUNTIME_DIR" "$P"/*.log; then
    falhar "the client warned about its runtime folder"
  fi

  kill "$primeira"
  wait "$primeira" 2>/dev/null || true
  for _ in $(seq 100); do [ "$(main_windows)" -eq 0 ] && break; sleep 0.1; done

  # With the first gone, a headless run comes up and replaces the screenshot.
  como "$P" "$P/fonte/scripts/run"
  "${COMO[@]}" >"$P/depois.log" 2>&1 &
  depois=$!
  PIDS+=("$depois")
  for _ in $(seq 300); do
    grep -q "Screenshot:" "$P/depois.log" && break
    kill -0 "$depois" 2>/dev/null || falhar "a headless scripts/run with no other Quinvara ended"
    sleep 0.1
  done
  grep -q "Screenshot: $P/build/capturas/quinvara.png" "$P/depois.log" || falhar "no screenshot was announced"
  ! cmp -s "$P/boa.png" "$P/build/capturas/quinvara.png" || falhar "the new screenshot was not written"
  brilho=$(convert "$P/build/capturas/quinvara.png" -colorspace gray -format '%[fx:maxima]' info:)
  [ "$brilho" != 0 ] || falhar "the new screenshot is all black"
  kill "$depois"
  wait "$depois" 2>/dev/null || true
  echo "$quem: PASS"
done
