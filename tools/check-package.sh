#!/usr/bin/env bash
# Makes the Debian package from a finished build and checks it: the file list with owners and
# modes, the control fields (name, version, architecture, dependencies), the desktop entry, the
# resources in the stripped executable, and lintian's verdict (no errors). Needs no root.
#   bash tools/check-package.sh [BUILD_DIR]      (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cd "$build"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

rm -rf package
cpack -G DEB --config CPackConfig.cmake >package.log 2>&1 || { cat package.log; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
deb=package/qeld-launcher_${version}_amd64.deb
[[ -f $deb ]] || { ls package; echo "FAILED: no $deb"; exit 1; }
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# Every file, its owner and mode; folders aside.
expected="-rwxr-xr-x root/root ./usr/bin/qeld-launcher
-rw-r--r-- root/root ./usr/share/applications/qeld-launcher.desktop
-rw-r--r-- root/root ./usr/share/doc/qeld-launcher/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/qeld-launcher/copyright"
for size in 32 48 64 72 96 128 192 256; do
  expected+=$'\n'"-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x${size}/apps/qeld-launcher.png"
done
expected+=$'\n'"-rw-r--r-- root/root ./usr/share/man/man6/qeld-launcher.6.gz"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort)
[[ $actual == "$(sort <<<"$expected")" ]] || fail "file list"$'\n'"$(diff <(sort <<<"$expected") - <<<"$actual")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == qeld-launcher ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), project $version"
[[ $(field Architecture) == amd64 ]] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
for needed in libc6 libstdc++6 libcurl4 libjsoncpp25 libx11-6 libcairo2 libpango-1.0-0 \
  "chromium-headless-shell | chromium" fonts-wqy-microhei p7zip-full; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/qeld-launcher.desktop" || fail "desktop entry"
# Stripping keeps what the launcher carries: the skin package, the extraction library, the icon.
sections=$(objdump -h "$unpacked/usr/bin/qeld-launcher")
grep -q ' qeld_resources ' <<<"$sections" || fail "resources stripped away"
if grep -q ' \.debug_info ' <<<"$sections"; then fail "executable not stripped"; fi

lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "package checks passed"
