#!/usr/bin/env bash
# The README's picture of a launcher window with its icon: the launcher from this build on a
# private Xvfb under the IceWM window manager, whose task bar and window switcher (Alt+Tab) show
# the window's _NET_WM_ICON, during the download from the local publisher. Runs in a network
# namespace of its own (so the publisher's port is free), hence as root:
#   apt-get install icewm       # once; not needed by the build or the tests
#   unshare -n bash tools/screenshot/window_icon_shot.sh [OUT.png]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
shot=$(realpath -m "${1:-$repo/docs/screenshots/window-icon.png}")
port=$(sed -n 's/^QELD_PUBLISHER_PORT:[A-Z]*=//p' "$repo/build/CMakeCache.txt")
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null; rm -rf "$work"' EXIT

ip link set lo up
mkdir -p "$work"/{home/Desktop,run,disk}
chmod 700 "$work/run"
printf '30 1 8:0 / %s rw - ext4 /dev/shot rw\n' "$work/disk" >"$work/mountinfo"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" QELD_MOUNTINFO="$work/mountinfo"

wait_for() { # seconds command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || { echo "gave up waiting for: $*" >&2; exit 1; }
    sleep 0.2
  done
}

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 20 grep -q . "$work/display"
export DISPLAY=":$(head -1 "$work/display")"
icewm >/dev/null 2>&1 &
pids+=($!)
"$repo/build/tools/publisher/qeld-publisher" --port "$port" --throttle-kibps 300 --work "$work/publisher" \
  >"$work/publisher.log" 2>&1 &
pids+=($!)
wait_for 60 grep -q serving "$work/publisher.log"
"$repo/build/app/qeld-launcher" >/dev/null 2>"$work/launcher.log" &
pids+=($!)
wait_for 60 grep -q OnDownloadStart "$work/launcher.log"
sleep 3
xdotool keydown alt key Tab
sleep 1.5
import -window root "$shot"
xdotool keyup alt
echo "screenshot: $shot"
