#!/usr/bin/env bash
# Runs a test program on Qt's Wayland platform under a headless weston of its
# own (its own runtime folder, stopped by its PID), with no X server to fall
# back to: the real windows on a real compositor, Qt drawing the title bar.
set -euo pipefail
PASTA=$(mktemp -d)
mkdir -m 700 "$PASTA/run"
weston_pid=
limpar() {
  [ -n "$weston_pid" ] && { kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; }
  rm -rf "$PASTA"
}
trap limpar EXIT
export XDG_RUNTIME_DIR="$PASTA/run" WAYLAND_DISPLAY=wayland-teste QT_QPA_PLATFORM=wayland
unset DISPLAY
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --socket="$WAYLAND_DISPLAY" \
  --idle-time=0 --no-config --log="$PASTA/weston.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
  grep -q "launching '.*weston-desktop-shell'" "$PASTA/weston.log" 2>/dev/null && break
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { echo "FAIL: weston did not start" >&2; cat "$PASTA/weston.log" >&2; exit 1; }
"$@"
