#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Ostrel needs.
# Does nothing for packages that are already present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format ccache
  # the clang build, the ThreadSanitizer run and the static checks
  clang clang-tidy python3
  # the Debian package and the checks of what it installs
  dpkg-dev file lintian desktop-file-utils appstream
  libgtk-4-dev libwebkitgtk-6.0-dev libcurl4-openssl-dev
  # the GTK 3 shell, the default where GTK 4 is older than 4.14 (Debian 12)
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libjpeg62-turbo-dev libsecret-1-dev libmagic-dev libglib2.0-dev
  # the upload history and the SHA-256 of its photos
  libsqlite3-dev nettle-dev
  libgtest-dev libgmock-dev
  # running under a test display and driving the real window
  xvfb xauth xdotool webkit2gtk-driver dbus dbus-x11 gnome-keyring libsecret-tools
  at-spi2-core fonts-dejavu-core imagemagick librsvg2-common
  # walking the window's accessible tree in the accessibility test
  python3-pyatspi gir1.2-atspi-2.0
  # the local photo service
  python3 python3-pyftpdlib python3-multipart curl
  # peers of the preview benchmark
  libjpeg-turbo-progs libvips-tools
  # the drag source of the end-to-end queue test
  python3-gi gir1.2-gtk-4.0
  # a windows-1251 locale compiled at test time (localedef)
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
