#!/usr/bin/env bash
# Installs what is missing, then builds everything (application, host, tests, benchmarks, gallery)
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite in that build.
# Benchmarks are built, never timed. `scripts/test.sh --normal` runs the suite in a plain Debug
# build instead (faster to iterate on; the sanitizer build is the one CI trusts). The compiler is
# Clang (scripts/env.sh), which builds this code, sanitizers included, in under half GCC's time.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_start=$SECONDS
phase() {
  local now=$SECONDS
  [ -n "${phase_name:-}" ] && echo "== ${phase_name}: $((now - phase_start)) s =="
  phase_name=$1
  phase_start=$now
}

phase install
bash scripts/install-deps.sh
source scripts/env.sh

dir=build/asan
flags=(-DQV_SANITIZE=ON)
if [ "${1:-}" = "--normal" ]; then
  dir=build/debug
  flags=()
fi

phase configure
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$QV_CXX" \
  "${flags[@]}" >/dev/null
phase build
cmake --build "$dir" -j"$JOBS"
phase test
(cd "$dir" && ctest --output-on-failure -j"$JOBS" --timeout 300)
phase done
