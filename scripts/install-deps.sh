#!/usr/bin/env bash
# Installs, with apt-get, only the Debian 12 packages this project needs that are not there yet.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang-16 libclang-rt-16-dev lld-16 llvm-16
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-pdf-dev qt6-multimedia-dev libqpdf-dev
  libqt6svg6 qt6-qpa-plugins libgl-dev
  qcoro-qt6-dev nlohmann-json3-dev libhttp-parser-dev qtkeychain-qt6-dev libssl-dev
  libsecret-1-0 gnome-keyring dbus dbus-x11
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth desktop-file-utils fonts-dejavu-core fonts-liberation2 qt6-translations-l10n
  libxcb1-dev libx11-dev libxtst-dev libxdamage-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
