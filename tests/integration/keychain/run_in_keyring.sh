#!/bin/sh
# Runs a test program on a private session bus with a freshly unlocked keyring kept in a scratch
# folder, so it needs no desktop session and never touches the user's keyring. Without the tools
# the program runs bare and its keyring tests skip.
set -u
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || exec "$@"
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/runtime"
chmod 700 "$scratch/runtime"
HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" \
  dbus-run-session -- sh -c '
    printf %s unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
    # The daemon claims its bus name after it has detached; without waiting, the first call would
    # start a second, locked daemon through bus activation.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
      tries=$((tries + 1))
      [ "$tries" -lt 100 ] || exec "$@"
      sleep 0.1
    done
    export QV_TEST_KEYRING=1
    exec "$@"' keyring "$@"
