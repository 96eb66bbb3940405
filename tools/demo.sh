#!/usr/bin/env bash
# The demo: on a fresh Debian 12 machine it installs the packages (as root; an ordinary user is
# told which are missing), builds, starts the local publisher on the launcher's compiled-in port
# and runs the launcher from a scratch home folder, so nothing of the real user is touched. It
# ends by printing the steps the launcher reached and exits non-zero when the road broke.
#
# With no display ($DISPLAY unset) everything runs on a private Xvfb (2560x1440x24): the script
# types a name into the login page with xdotool (the page logs in by itself after a few seconds
# when the typing does not arrive), the demo game pays and then leaves, and screenshots of the main
# window during the download, the login window and the game are saved, with the launcher windows
# a player sees at the login page and while the game runs. With a display, the launcher opens on
# it and the player drives.
#
#   bash tools/demo.sh [--out DIR] [--throttle-kibps N] [--no-build]
# Output (screenshots, logs, the scratch home): demo-out/ under the repository unless --out says.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

out="$repo/demo-out"
throttle=1000
build=1
while (($#)); do
  case "$1" in
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --throttle-kibps) throttle=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

if ((build)); then
  bash tools/install-deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build --target qeld-launcher qeld-publisher qeld-game
fi
port=$(sed -n 's/^QELD_PUBLISHER_PORT:[A-Z]*=//p' build/CMakeCache.txt)
launcher_exe="$repo/build/app/qeld-launcher"
publisher_exe="$repo/build/tools/publisher/qeld-publisher"

# --- the scratch world: home, XDG folders, one disk in the mount table -------------------------
# Only a folder an earlier demo made is cleared: --out must never empty someone's files.
if [[ -e $out ]]; then
  [[ -f $out/.qeld-demo ]] || { echo "$out exists and was not made by the demo; choose another --out" >&2; exit 2; }
  rm -rf "$out"
fi
mkdir -p "$out/shots"
: >"$out/.qeld-demo"
home="$out/home"
disk="$out/disk"
mkdir -p "$home/Desktop" "$home/.local/share" "$home/.config" "$home/.cache" "$out/run" "$disk"
chmod 700 "$out/run"
# The table escapes a backslash, blank or tab in a mount point as three octal digits.
escaped=${disk//\\/\\134}
escaped=${escaped// /\\040}
escaped=${escaped//$'\t'/\\011}
printf '30 1 8:0 / %s rw - ext4 /dev/demo rw\n' "$escaped" >"$out/mountinfo"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$out/run" QELD_MOUNTINFO="$out/mountinfo"
unset XDG_DESKTOP_DIR
export QELD_GAME_REPORT="$out/game-report.txt"
launcher_log="$out/launcher.log"
publisher_log="$out/publisher.log"
: >"$launcher_log"

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
logged() { grep -qF -- "$1" "$launcher_log"; }
reported() { [[ -f $QELD_GAME_REPORT ]] && grep -qF -- "$1" "$QELD_GAME_REPORT"; }
shot() { import -display "$DISPLAY" -window root "$out/shots/$1" 2>/dev/null && echo "  screenshot: ${out#$repo/}/shots/$1"; }

headless=0
if [[ -z "${DISPLAY:-}" ]]; then
  headless=1
  # Xvfb picks a free display number and writes it to descriptor 3.
  Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp -noreset 3>"$out/display" >"$out/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 20 grep -qs . "$out/display" || { echo "Xvfb did not start (see $out/xvfb.log)" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$out/display")"
fi

# --- the publisher ------------------------------------------------------------------------------
publisher_args=(--port "$port" --throttle-kibps "$throttle" --work "$out/publisher")
# No one at the keyboard: the login page logs in by itself when the typed name does not arrive.
((headless)) && publisher_args+=(--demo-login 12)
"$publisher_exe" "${publisher_args[@]}" >"$publisher_log" 2>&1 &
pids+=($!)
wait_for 60 grep -q "serving" "$publisher_log" || { echo "the publisher did not start:" >&2; cat "$publisher_log" >&2; exit 1; }
echo "publisher: $(grep serving "$publisher_log"), packages served at $throttle KiB/s"

# --- the launcher -------------------------------------------------------------------------------
((headless)) && export QELD_GAME_SCRIPT="sleep:4000,pay-close,sleep:3000,exit,sleep:4000,quit"
"$launcher_exe" >"$out/launcher.stdout" 2>"$launcher_log" &
launcher=$!
pids+=($launcher)
echo "launcher: started (pid $launcher) on display $DISPLAY, home $home"

alive() { kill -0 "$launcher" 2>/dev/null; }
# The launcher's windows a player sees (mapped top-level windows of its process), one size a line.
launcher_windows() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$launcher" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "${WIDTH}x${HEIGHT}"
  done
}
# Waits like wait_for, but gives up as soon as the launcher has ended.
wait_launcher() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    alive && ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

road_open=1
if ((headless)); then
  wait_launcher 30 logged "OnGetGameSuccCallback~~~" || road_open=0
  # The main window during the download.
  if ((road_open)) && wait_launcher 10 logged "OnDownloadStart"; then
    sleep 2
    shot main-window-download.png
    archive=$(sed -n 's/^zipFileName: //p' "$launcher_log" | head -1)
    [[ -f $archive ]] && stat -c %s "$archive" >"$out/archive-at-shot"
  elif ((!road_open)); then
    shot main-window.png
  fi
  # The login window: the name typed into the page, then Enter.
  if ((road_open)) && wait_launcher 300 grep -q "GET /web-sdk/" "$publisher_log"; then
    sleep 3
    launcher_windows >"$out/windows-login"
    window=$(xdotool search --onlyvisible --name '^QeldGameLauncherVantu$' 2>/dev/null | tail -1 || true)
    if [[ -n $window ]]; then
      eval "$(xdotool getwindowgeometry --shell "$window")"
      # A click on the page's background (the browser sits at 120,110 in the window), then Tab to
      # the name field.
      xdotool mousemove $((X + 140)) $((Y + 130)) click 1 sleep 0.3 key Tab sleep 0.3 type --delay 90 Aldric
      sleep 1
      shot login-window.png
      xdotool key Return
    else
      shot login-window.png
    fi
  else
    road_open=0
  fi
  # The game.
  if ((road_open)) && wait_launcher 60 reported "channel: connected"; then
    sleep 1.5
    launcher_windows >"$out/windows-game"
    shot game.png
  else
    road_open=0
  fi
fi

# --- the end of the road ------------------------------------------------------------------------
status=0
deadline=$((SECONDS + (headless ? (road_open ? 60 : 5) : 86400)))
while alive && ((SECONDS < deadline)); do sleep 0.3; done
if alive; then
  echo "launcher: still running where it should have ended; stopping it" >&2
  kill "$launcher"
  status=1
fi
wait "$launcher" && launcher_rc=0 || launcher_rc=$?
game_ran_on=0
reported "channel: connected" && ! reported "quit" && game_ran_on=1
# Give the scripted game its moment to leave by itself.
((headless)) && wait_for 10 reported "quit" || true

echo "$launcher_rc $game_ran_on $headless" >"$out/run-result"

# --- the repair: the player lost a file and another changed; they pick "Repair" in the menu ----
# The launcher reads every file back, fetches what it must from the package and unpacks only the
# damaged files before the login window.
if ((headless && road_open)); then
  game_dir=$(sed -n 's/^exePath: //p' "$launcher_log" | head -1)
  game_dir=${game_dir%/*}
  rm -f "$game_dir/data/readme.txt"
  printf 'X' | dd of="$game_dir/data/world.dat" bs=1 seek=4096 conv=notrunc status=none
  menu_entry="$XDG_DATA_HOME/applications/qeld-launcher.desktop"
  eval "repair_command=($(sed -n '/^\[Desktop Action Repair\]/,/^\[/s/^Exec=//p' "$menu_entry"))"
  repair_log="$out/repair.log"
  launcher_log=$repair_log  # what logged() and the waits below read
  : >"$repair_log"
  QELD_GAME_SCRIPT="sleep:1000,exit,sleep:1000,quit" "${repair_command[@]}" >"$out/repair.stdout" 2>"$repair_log" &
  launcher=$!
  pids+=($launcher)
  echo "repair: ${repair_command[*]} (pid $launcher)"
  if wait_launcher 30 logged "OnDownloadStart"; then
    sleep 2
    shot main-window-repair.png
  fi
  deadline=$((SECONDS + 90))
  while alive && ((SECONDS < deadline)); do sleep 0.3; done
  alive && { echo "repair: the launcher did not end; stopping it" >&2; kill "$launcher"; }
fi

bash "$repo/tools/demo_report.sh" "$out" || status=1
exit $status
