#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run, and only those that are
# missing. Both set-up commands in the README start here, so this list is the one place to add to.
set -euo pipefail

packages=(
  # toolchain, and the layer and format checks of the test command
  g++ cmake ninja-build pkg-config git python3 clang-format
  # the fuzz targets: clang with its sanitizer and libFuzzer runtimes
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # base and core
  libfmt-dev libsqlite3-dev sqlite3 libicu-dev nlohmann-json3-dev libarchive-dev
  # Qt 6 (Widgets, Gui, DBus, Svg, Test) and the GL headers its CMake files look for
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libglx-dev libopengl-dev libegl-dev
  qt6-qpa-plugins
  # TIFF and WebP readers: a TIFF-only image copy is dropped without them
  qt6-image-formats-plugins
  # X11 desktop layer
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-xinput-dev libxcb-xkb-dev libxcb-xtest0-dev
  libxcb-xfixes0-dev libxcb-icccm4-dev libxcb-ewmh-dev libxkbcommon-dev libxkbcommon-x11-dev
  libxtst-dev libxi-dev
  # accessibility, recognition
  libatspi2.0-dev libtesseract-dev libleptonica-dev tesseract-ocr-eng libzxing-dev
  # X11 and session services for tests
  xvfb xauth x11-utils openbox dbus dbus-x11 at-spi2-core
  # programs users run, as the other app in tests
  xclip xdotool xterm stterm rxvt-unicode
  # a system tray host under Xvfb for the tray icon's tests
  trayer
  # fonts so that offscreen and Xvfb renders show text
  fonts-dejavu-core fonts-wqy-microhei
  # icon theme the UI kit maps its symbol names to
  adwaita-icon-theme
  # sync: the Secret Service client for the password, a keyring for its tests, TLS tools
  qtkeychain-qt6-dev gnome-keyring openssl libsecret-tools
)
# The sync tests' server runs on Node; Debian's packages only when no node/npm is installed.
if ! command -v node >/dev/null 2>&1; then packages+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
else
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The sync tests' server (pouchdb-server) from the committed lock file. --ignore-scripts: none of
# its packages' install scripts is needed, and one compiles an unused sqlite module for 80 s.
server="$(dirname "$0")/../tests/sync/server"
if [ ! -x "$server/node_modules/.bin/pouchdb-server" ]; then
  echo "install-deps: installing the sync test server"
  (cd "$server" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
