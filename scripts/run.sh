#!/usr/bin/env bash
# Installs what is missing, builds Quorvanta and starts it (under a virtual display when there
# is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/env.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$QV_CXX" -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$JOBS"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1440x900x24" build/release/bin/quorvanta "$@"
fi
exec build/release/bin/quorvanta "$@"
