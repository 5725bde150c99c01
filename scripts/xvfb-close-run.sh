#!/usr/bin/env bash
# Runs a program on a private Xvfb, then closes its window the way a window manager does
# (WM_DELETE_WINDOW, sent by qv_wm_close) and reports how the program ended. Exits with the
# program's own status (128 + signal when a signal ended it).
#
#   scripts/xvfb-close-run.sh [--after SECONDS] [--wm-close PATH] PROGRAM [ARGS...]
#
# --after: how long the program runs before the close (default 3). --wm-close: the qv_wm_close
# to use (default: next to PROGRAM, else build/debug/bin/qv_wm_close).
set -euo pipefail

after=3
wm_close=""
while [ $# -gt 0 ]; do
  case "$1" in
    --after) after=$2; shift 2 ;;
    --wm-close) wm_close=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--after SECONDS] [--wm-close PATH] PROGRAM [ARGS...]" >&2
  exit 64
fi
program=$1
if [ -z "$wm_close" ]; then
  wm_close="$(dirname "$program")/qv_wm_close"
  [ -x "$wm_close" ] || wm_close="$(cd "$(dirname "$0")/.." && pwd)/build/debug/bin/qv_wm_close"
fi
[ -x "$wm_close" ] || { echo "$0: qv_wm_close not found; build the qv_wm_close target" >&2; exit 64; }

export QV_CLOSE_AFTER=$after QV_WM_CLOSE=$wm_close
exec xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
  QT_QPA_PLATFORM=xcb "$@" &
  pid=$!
  sleep "$QV_CLOSE_AFTER"
  if ! "$QV_WM_CLOSE" --pid "$pid" --wait-ms 10000; then
    echo "xvfb-close-run: could not close the window; stopping the program" >&2
    kill "$pid" 2>/dev/null || true
  fi
  status=0
  wait "$pid" || status=$?
  echo "xvfb-close-run: exit status $status" >&2
  exit "$status"
' xvfb-close-run "$@"
