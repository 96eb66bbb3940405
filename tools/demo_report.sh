#!/usr/bin/env bash
# Prints the steps of the road a demo run reached, read from the launcher's debug lines (its
# standard error), the publisher's log, the game's report and the scratch home the run used.
# Exits non-zero when a step of the road was not reached.
#
#   bash tools/demo_report.sh [OUT_DIR]     (default: demo-out/ under the repository)
# OUT_DIR/run-result, written by tools/demo.sh, holds the launcher's exit code, whether the game
# was still running when the launcher ended (1/0) and whether the run was scripted (1/0).
set -uo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/../demo-out}")
{ read -r launcher_rc game_ran_on scripted <"$out/run-result"; } 2>/dev/null || { echo "no finished demo run in $out" >&2; exit 2; }
log="$out/launcher.log"
publisher="$out/publisher.log"
game="$out/game-report.txt"
home="$out/home"
[[ -f $game ]] || : >"$game"

broken=0
step() {  # step OK|FAIL|SKIP NAME DETAIL
  local mark
  case "$1" in OK) mark="ok  " ;; SKIP) mark="--  " ;; *) mark="FAIL"; broken=1 ;; esac
  printf '  %s %-16s %s\n' "$mark" "$2" "$3"
}
has() { grep -qF -- "$1" "$log"; }
first() { grep -F -m1 -- "$1" "$log"; }
after() { sed -n "s/^$1//p" "$log" | head -1; }

echo
echo "What happened (debug lines: ${log}):"

if has "Notify"; then step OK "main window" "first paint (windowinit) and the package query"
else step FAIL "main window" "no windowinit notification"; fi

if has "OnGetGameSuccCallback~~~"; then step OK "package answer" "$(first "local file_version:")"
else step FAIL "package answer" "$(grep -m1 -iE "fail|error" "$log" || echo "none")"; fi

total=$(sed -n 's/^OnDownloadStart, localFileLength = [0-9-]*, fileTotalLength = //p' "$log" | head -1)
if [[ -n $total ]] && has "OnDownloadSucc, "; then
  detail="$total bytes, 100%"
  if [[ -f $out/archive-at-shot && $total -gt 0 ]]; then
    detail+="; $(($(cat "$out/archive-at-shot") * 100 / total))% when the main window was photographed"
  fi
  step OK "download" "$detail"
else step FAIL "download" "${total:+started ($total bytes) but }not finished"; fi

game_folder=$(after "gameFolder: ")
if has "解压缩成功！" && [[ -f $game_folder/qeld/Game.exe ]]; then
  archive="kept"
  has "删除压缩文件成功！" && archive="deleted"
  step OK "unpacked" "$game_folder/qeld/Game.exe; archive $archive"
else step FAIL "unpacked" "$(first "解压缩失败！" || echo "no extraction result")"; fi

copy=$(first "Copy Launcher, from ")
copy_to=${copy##* to }
if [[ -n $copy && -x $copy_to ]]; then step OK "installed: copy" "$copy_to"
else step FAIL "installed: copy" "${copy:-no copy line}"; fi
desktop_dir=$home/Desktop
[[ -f $home/.config/user-dirs.dirs ]] && desktop_dir=$(. "$home/.config/user-dirs.dirs"; echo "${XDG_DESKTOP_DIR:-$desktop_dir}")
entry="$desktop_dir/Ormavel.desktop"
if [[ -f $entry ]]; then step OK "installed: entry" "$entry ($(grep -m1 '^Exec=' "$entry"))"
else step FAIL "installed: entry" "no $entry"; fi
registry="$home/.config/qeld/registry.json"
uninstall=$(grep -o '"UninstallString"[^,}]*' "$registry" 2>/dev/null | head -1)
if grep -q "KestrelmoorThorne" "$registry" 2>/dev/null && [[ -n $uninstall ]]; then
  step OK "installed: uninst" "KestrelmoorThorne, $uninstall"
else step FAIL "installed: uninst" "no uninstall entry in $registry"; fi

if has "LoginWindow, mLoadUrl=" && grep -q "GET /web-sdk/" "$publisher"; then
  step OK "login page" "$(first "LoginWindow, mLoadUrl=" | cut -c1-110)"
else step FAIL "login page" "the login window did not load the page"; fi
# The launcher windows a player saw (WIDTHxHEIGHT of each mapped one), where the run looked.
windows_seen() {  # windows_seen FILE EXPECTED NAME WHAT
  [[ -f $1 ]] || { step SKIP "$3" "not looked at"; return; }
  local seen
  seen=$(tr '\n' ' ' <"$1" | sed 's/ $//')
  if [[ $seen == "$2" ]]; then step OK "$3" "${seen:-none}: $4"
  else step FAIL "$3" "${seen:-none}, where $4 (${2:-none}) should be"; fi
}
windows_seen "$out/windows-login" "1280x720" "windows: login" "the login window alone"

login=$(first "QeldGameLauncherVantu, uid: ")
if [[ -n $login ]]; then
  name=$(first "LoginWindow, AppLogin, param: " | grep -o '"name":"[^"]*"' | cut -d'"' -f4)
  how="typed into the page"
  [[ $name == demo-player ]] && how="the page's demo login (the typed name did not arrive)"
  step OK "logged in" "as ${name:-?}, $how; $login"
else step FAIL "logged in" "$(first "AppLogin, parse json fail" || echo "no login")"; fi

command_line=$(grep -m1 -F "web_socket!=!" "$log")
if has "开启游戏~！" && [[ -n $command_line ]] && grep -q "^arguments: " "$game"; then
  step OK "game started" "$command_line"
else step FAIL "game started" "${command_line:-no game command line}"; fi
fallback=$(sed -n 's/^WebSocketServer listens on \(.*\) instead$/\1/p' "$log" | head -1)
if grep -q "^channel: connected" "$game"; then
  step OK "game channel" "the game connected${fallback:+ on $fallback, in place of port 66}"
else
  # The channel server says why it is not there (e.g. another program holds port 66).
  refused=$(grep -m1 -F "WebSocketServer cannot listen on " "$log" || true)
  step FAIL "game channel" "the game did not connect${refused:+; $refused}"
fi

windows_seen "$out/windows-game" "" "windows: game" "no launcher window"

if has "pay_url: " && has "Close PayWindow"; then
  step OK "pay window" "opened on $(after "pay_url: " | cut -c1-90) and closed"
elif ((scripted)); then step FAIL "pay window" "$(first "pay_url: " || echo "not opened")"
else step SKIP "pay window" "the player did not pay"; fi

if grep -q "game_exit" "$log"; then step OK "game exit" "the game sent game_exit"
elif has "OnWebSocketCloseCallback"; then step OK "game exit" "the game closed its channel"
else step FAIL "game exit" "no game_exit and no channel close"; fi

if has "QeldGameLauncherVantu OnClose!!!" && [[ $launcher_rc == 0 ]]; then
  ran_on="the game was still running"
  ((game_ran_on)) || ran_on="the game had ended before"
  step OK "launcher ended" "exit code 0; $ran_on"
else step FAIL "launcher ended" "exit code $launcher_rc$(has "OnClose!!!" || echo ", no OnClose")"; fi

# The repair act (a scripted run only): a lost file and a changed one found by reading the files
# back, put back before the login window.
repair_log="$out/repair.log"
if [[ -f $repair_log ]]; then
  checked=$(grep -m1 "^完整检查：" "$repair_log")
  damaged=$(sed -n 's/^需要修复：//p' "$repair_log" | tr '\n' ' ')
  if [[ -n $checked ]] && grep -qF "解压缩成功！" "$repair_log" && grep -qF "onLoginSucc" "$repair_log" &&
     [[ -f $game_folder/qeld/data/readme.txt ]]; then
    step OK "repaired" "$checked; put back: $damaged; then the login"
  else step FAIL "repaired" "${checked:-no full check}; $(grep -m1 -E "失败|无法" "$repair_log" || echo "not repaired")"; fi
elif ((scripted)); then step FAIL "repaired" "the repair did not run"
fi

shots=$(cd "$out/shots" 2>/dev/null && ls ./*.png 2>/dev/null | tr '\n' ' ')
[[ -n $shots ]] && echo "Screenshots in $out/shots: ${shots//.\//}"
if ((broken)); then echo "The road broke (see $log)."; else echo "The whole road was travelled."; fi
exit $broken
