# Sourced by the build scripts: shared build settings.
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
JOBS="${JOBS:-$(nproc)}"
export JOBS
# Every build compiles with Clang 16, so the program we ship is the program the suite tests (a
# few C++ corners, such as brace-initialising from a single JSON value, read differently under
# GCC). The sources build with either: `CXX=g++ bash scripts/test.sh`.
export QV_CXX="${CXX:-clang++-16}"
