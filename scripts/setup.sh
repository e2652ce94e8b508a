#!/usr/bin/env bash
# Installs every Debian package Pictavo needs to build, run and test.
# Idempotent: packages already present are skipped, and the package lists
# are refreshed only when something is actually missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang clang-format ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-websockets-dev qt6-svg-dev
  libqt6svg6 qt6-qpa-plugins
  # the WebP and TIFF readers and writers of the pictures opened and exported
  qt6-image-formats-plugins
  libjpeg62-turbo-dev libzip-dev libcurl4-openssl-dev libfontconfig-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-shm0-dev libxcb-xinerama0-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-xfixes0-dev
  qtkeychain-qt6-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfuzzer-14-dev
  libsqlite3-dev sqlite3
  # the self-extracting stub, a Windows program, with zlib linked in
  gcc-mingw-w64-x86-64 libz-mingw-w64-dev
  # run time and tests
  xvfb xauth openbox trayer x11-utils x11-xserver-utils xdotool imagemagick xclip
  zip unzip xdg-utils python3 python3-aiosmtpd fonts-dejavu-core
  # the self-extracting archives run as their recipients on Windows run them
  wine64
  # controls found through the accessibility bus, as a screen reader does
  at-spi2-core python3-pyatspi
  libjpeg-turbo-progs hyperfine scrot xterm x11-apps chromium openssl
  # a real keyring for the account tests
  gnome-keyring dbus dbus-x11 libsecret-tools
  # the desktop's files: their validators, the manual page renderer, the
  # desktop's own launcher for the autostart entry, and a notification
  # service for the tests; gdbus calls the program's D-Bus service
  desktop-file-utils appstream man-db groff-base libglib2.0-bin python3-dbus python3-gi
  # Wayland: Qt's platform plugin, grim for wlroots desktops, and the test
  # sessions of ../shared/tools/wayland-session.sh (sway with the Screenshot
  # portal; kwin_wayland with the GlobalShortcuts portal)
  qt6-wayland grim wtype sway xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
  pipewire dbus-daemon dbus-bin gir1.2-glib-2.0
  kwin-wayland xdg-desktop-portal-kde qtwayland5 libgl1-mesa-dri gcc libc6-dev libwayland-dev
  libwayland-bin plasma-wayland-protocols
)

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo -E "$0" "$@"
  fi
  echo "setup.sh must run as root (or with sudo available)" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
