#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the demo need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git lld
  libgtest-dev libgmock-dev libbenchmark-dev
  # sanitizer builds and fuzzing
  clang libclang-rt-14-dev
  # the formatter CI checks the tree with (the version decides the output: keep it pinned)
  clang-format-14
  # network, JSON, crypto
  libcurl4-openssl-dev libjsoncpp-dev libssl-dev libcpp-httplib-dev curl
  # game channel
  libasio-dev libwebsocketpp-dev
  # skin package and pictures
  zlib1g-dev libstb-dev zip
  # X11 and drawing
  libx11-dev libxext-dev libxtst-dev libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-wqy-microhei
  xvfb xauth x11-utils xdotool imagemagick
  # a window manager for the tests that a second start activates the running launcher's window
  icewm
  # archive library and archive tool
  p7zip-full
  # embedded browser
  chromium-headless-shell
  # the Debian package and the desktop entries: checks
  desktop-file-utils lintian libglib2.0-dev
  # test fixtures: a PE file with a version resource; an independent WebSocket client; an HTTPS
  # CDN (HTTP/2) with certificates the tests make
  binutils-mingw-w64-i686 node-ws nginx-light openssl
  # a player's proxy: an http proxy and a socks5 proxy on loopback
  tinyproxy microsocks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})) && ((EUID != 0)); then
  # Only root installs packages; an ordinary user is told what is missing and how to get it.
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root:  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  echo "(or run this script as root: sudo bash tools/install-deps.sh)" >&2
  exit 1
fi
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
