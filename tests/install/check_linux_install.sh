#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a Linux desktop needs from it: the
# desktop entry passes desktop-file-validate and names an icon installed in the hicolor theme,
# the program and the libraries it loads at run time stand together, and the installed program
# (started through its link in bin/) shows its window and exits 0 when the window manager closes
# it, with no sanitizer report.
#
#   check_linux_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

entry=$prefix/share/applications/com.quorvanta.desktop.desktop
[ -f "$entry" ] || { echo "no desktop entry at $entry" >&2; exit 1; }
desktop-file-validate "$entry"

icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || {
  echo "the entry's icon '$icon' is not in the hicolor theme" >&2; exit 1; }
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$prefix/bin/$exec_name" ] || { echo "the entry runs '$exec_name', which bin/ lacks" >&2; exit 1; }

private=$prefix/lib/quorvanta
[ -d "$private" ] || private=$(dirname "$(readlink -f "$prefix/bin/quorvanta")")
for file in libquorvanta_app.so libquorvanta_academy_pdf.so libquorvanta_audio.so; do
  [ -f "$private/$file" ] || { echo "$file is not installed beside the program" >&2; exit 1; }
done
# The installed module finds the application library beside itself, not in the build tree.
if ldd "$private/libquorvanta_academy_pdf.so" | grep -q "libquorvanta_app.so => $build"; then
  echo "the installed PDF module still loads the application library from the build tree" >&2
  exit 1
fi

# A user of its own, so the run touches nothing outside the scratch folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
       XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
unset WAYLAND_DISPLAY
status=0
bash "$source/scripts/xvfb-close-run.sh" --after 8 --wm-close "$build/bin/qv_wm_close" \
  "$prefix/bin/quorvanta" 2> "$work/run.log" || status=$?
if [ "$status" -ne 0 ] || grep -Eq "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/run.log"; then
  cat "$work/run.log" >&2
  echo "the installed program ended with status $status" >&2
  exit 1
fi
echo "installed, validated and closed cleanly"
