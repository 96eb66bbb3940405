#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/ (committed): small, valid
# examples of each input, made with the same tools as the real ones where there are such tools
# (7z, zip, ImageMagick). Run it again after changing it; the fuzzers find the rest.
set -euo pipefail
export LC_ALL=C  # lengths in bytes
cd "$(dirname "$0")"
root=$(pwd)/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seed() {  # seed TARGET NAME  (content on standard input)
  mkdir -p "$root/$1"
  cat > "$root/$1/$2"
}

rm -rf "$root"

# The package service's answers.
printf '%s' '{"code":0,"msg":"success","data":{"package_link":"http://127.0.0.1:18466/packages/full.7z","update_package_link":"http://127.0.0.1:18466/packages/update.7z","version":"1.0.0.1","version_name":"1.0.0.1","is_allow_update":"1"}}' | seed package_answer_fuzzer ok
printf '%s' '{"code":0,"data":{"package_link":"a","update_package_link":"b","version":2,"version_name":null,"is_allow_update":1}}' | seed package_answer_fuzzer loose_types
printf '%s' '{"code":1001,"msg":"bad sign"}' | seed package_answer_fuzzer refused
printf '%s' '{"code":"0","data":[1,2]} // comment' | seed package_answer_fuzzer wrong_types

# The login page's results.
printf '%s' '{"uuid":"10001","login_token":"4f1c2a","name":"demo-player"}' | seed login_result_fuzzer ok
printf '%s' '{"uuid":10001,"login_token":null}' | seed login_result_fuzzer number_and_null
printf '%s' '{"uuid":"a b\"c","login_token":"x,device!=!y \t"}' | seed login_result_fuzzer separators

# Game channel messages.
printf '%s' '{"cmd":"pay","param":{"url":"http://127.0.0.1:18466/pay?order=1&sub=2&sub=3"}}' | seed channel_message_fuzzer pay
printf '%s' '{"cmd":"game_exit"}' | seed channel_message_fuzzer game_exit
printf '%s' '/* hello */ {"cmd":7,"param":"url"}' | seed channel_message_fuzzer odd

# data.cof
mkdir -p "$root/settings_file_fuzzer"
cp ../tests/fixtures/settings/mixed.cof "$root/settings_file_fuzzer/"
printf 'install_path=/games/QELD_VANTU\r\nuuid=0123abcd-0123-abcd-0123-0123456789ab\r\n' | seed settings_file_fuzzer written

# registry.json as the launcher writes it.
cat <<'JSON' | seed registry_file_fuzzer written
{
  "HKEY_CURRENT_USER" : {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KestrelmoorThorne" : {
      "DisplayIcon" : "/games/Ashveiled.exe",
      "DisplayName" : "Ormavel",
      "DisplayVersion" : "1.0.0.1",
      "UninstallString" : "/home/p/.local/share/QELD_VANTU/uninstall.sh"
    }
  }
}
JSON
printf '%s' '{"HKEY_CURRENT_USER":{"software\\microsoft\\windows\\currentversion\\uninstall\\kestrelmoorthorne":{"displayname":1}}}' | seed registry_file_fuzzer other_case

# Mount tables.
cat <<'TABLE' | seed mount_table_fuzzer typical
21 27 0:20 / /proc rw,relatime - proc proc rw
27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw
30 25 0:27 / /dev/shm rw,relatime - tmpfs tmpfs rw
44 27 8:17 / /media/player/USB\040STICK rw,nosuid - vfat /dev/sdb1 rw
45 27 0:50 / /home/player/remote rw - fuse.sshfs host:/ rw
46 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro
47 27 8:2 /games /srv/games\134x rw master:3 - btrfs /dev/sda2 rw
TABLE
printf '1 1 8:1 / /a\\012b rw - xfs /dev/x rw\n1 1 8:1 / /a\\012b rw - ext4 /dev/y rw\n' | seed mount_table_fuzzer repeated

# Command lines.
printf '%s' '"/opt/games/Ormavel/Game.exe" web_socket!=!ws://127.0.0.1:66/game,uid!=!1,login_token!=!t,device!=!d' | seed command_line_fuzzer game
printf '%s' 'launcher a\"b "c d" e\\\\"f g" h\\i ""' | seed command_line_fuzzer quoting
printf '/home/p/My Games/launcher\0--flag\0with space\0tail\\\0"quoted"' | seed command_line_fuzzer arguments

# Window descriptions: the launcher's own and the test fixtures.
mkdir -p "$root/window_description_fuzzer"
cp ../resources/*.xml ../tests/fixtures/skin_window/*.xml "$root/window_description_fuzzer/"

# Pictures: PNG in its common forms, and the other formats the decoder takes.
mkdir -p "$root/skin_picture_fuzzer"
convert -size 12x10 'gradient:rgba(255,0,0,0.5)-rgba(0,0,255,1)' -strip PNG32:"$root/skin_picture_fuzzer/rgba.png"
convert -size 9x7 xc:'#FF00FF' -fill '#00FF00' -draw 'point 3,3' -strip PNG8:"$root/skin_picture_fuzzer/palette.png"
convert -size 8x8 gradient:black-white -depth 16 -strip PNG48:"$root/skin_picture_fuzzer/deep.png"
convert -size 8x6 gradient:gray10-gray90 -interlace PNG -strip PNG8:"$root/skin_picture_fuzzer/interlaced.png"
convert -size 6x4 xc:orange -strip "$root/skin_picture_fuzzer/plain.bmp"
convert -size 6x4 xc:teal -quality 50 -strip "$root/skin_picture_fuzzer/photo.jpg"

# Skin packages: the launcher's skin, deflated and stored.
mkdir -p "$work/skin" "$root/skin_zip_fuzzer"
cp ../resources/skin.xml "$work/skin/"
cp "$root/skin_picture_fuzzer/rgba.png" "$work/skin/group.png"
(cd "$work/skin" && zip -q -X -9 "$root/skin_zip_fuzzer/deflated.zip" skin.xml group.png &&
  zip -q -X -0 "$root/skin_zip_fuzzer/stored.zip" skin.xml group.png)

# Game packages made by the 7z command: files and folders, links, other methods, a password.
mkdir -p "$work/pkg/bin" "$root/archive_fuzzer"
printf 'game' > "$work/pkg/bin/Game.exe"
printf '' > "$work/pkg/empty.txt"
printf 'data %.0s' {1..40} > "$work/pkg/data.bin"
ln -s bin/Game.exe "$work/pkg/start"
ln -s .. "$work/pkg/bin/up"
touch -h -d '2020-01-01 00:00:00 UTC' "$work/pkg" "$work/pkg"/* "$work/pkg"/bin/*
(cd "$work/pkg" &&
  7z a -bso0 -bsp0 -snl "$root/archive_fuzzer/links.7z" bin start &&
  7z a -bso0 -bsp0 -m0=LZMA2 "$root/archive_fuzzer/lzma2.7z" bin/Game.exe empty.txt data.bin &&
  7z a -bso0 -bsp0 -m0=PPMd -ms=off "$root/archive_fuzzer/ppmd.7z" data.bin bin/Game.exe &&
  7z a -bso0 -bsp0 -m0=Copy "$root/archive_fuzzer/copy.7z" bin/Game.exe &&
  7z a -bso0 -bsp0 -pseed -mhe=on "$root/archive_fuzzer/password.7z" empty.txt)
# The same packages' headers as the range reader takes them, and one header that is not packed.
mkdir -p "$root/archive_header_fuzzer"
cp "$root"/archive_fuzzer/{lzma2,ppmd,copy,password}.7z "$root/archive_header_fuzzer/"
(cd "$work/pkg" && 7z a -bso0 -bsp0 -mhc=off "$root/archive_header_fuzzer/plain_header.7z" bin/Game.exe empty.txt data.bin)

# Raw WebSocket traffic: a handshake and frames (masked with a zero key, so the payload stays readable).
handshake='GET /game HTTP/1.1\r\nHost: 127.0.0.1:66\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n'
text_frame() { printf '\x81'; printf "\\x$(printf %02x $((0x80 + ${#1})))"; printf '\0\0\0\0%s' "$1"; }
{ printf "$handshake\r\n"; text_frame '{"cmd":"pay","param":{"url":"http://x/?a&sub=1"}}'; text_frame '{"cmd":"game_exit"}'; printf '\x88\x82\0\0\0\0\x03\xe8'; } | seed channel_server_fuzzer text_and_close
{ printf "$handshake\r\n"; printf '\x02\x83\0\0\0\0\x01\xab\x02\x80\x80\0\0\0\0\x89\x80\0\0\0\0'; } | seed channel_server_fuzzer fragmented_binary_and_ping
{ printf "${handshake}Origin: http://127.0.0.1:18466\r\n\r\n"; text_frame 'héllo'; } | seed channel_server_fuzzer loopback_origin
printf "${handshake}Origin: http://example.invalid\r\n\r\n" | seed channel_server_fuzzer foreign_origin

# Browser messages (NUL-terminated JSON), for the page's session "S" and target "T".
frame=$(base64 -w0 "$root/skin_picture_fuzzer/rgba.png")
{
  printf '%s\0' '{"method":"Page.screencastFrame","sessionId":"S","params":{"data":"'"$frame"'","sessionId":1}}'
  printf '%s\0' '{"method":"Runtime.executionContextCreated","sessionId":"S","params":{"context":{"id":3,"auxData":{"isDefault":true,"frameId":"T"}}}}'
  printf '%s\0' '{"method":"Runtime.bindingCalled","sessionId":"S","params":{"name":"__qeldExternal","executionContextId":3,"payload":"{\"name\":\"AppLogin\",\"args\":[\"{\\\"uuid\\\":1}\"]}"}}'
  printf '%s\0' '{"method":"Runtime.executionContextDestroyed","sessionId":"S","params":{"executionContextId":3}}'
} | seed browser_protocol_fuzzer picture_and_bridge
{
  printf '%s\0' '{"method":"Fetch.requestPaused","sessionId":"S","params":{"requestId":"r1","frameId":"T","request":{"url":"http://127.0.0.1/","method":"POST","headers":{"A":"b"},"postData":"x=1"}}}'
  printf '%s\0' '{"method":"Network.requestWillBeSent","sessionId":"S","params":{"type":"Document","requestId":"n1","frameId":"T","request":{"url":"http://127.0.0.1/"}}}'
  printf '%s\0' '{"method":"Network.responseReceived","sessionId":"S","params":{"requestId":"n1","response":{"status":404}}}'
  printf '%s\0' '{"method":"Network.loadingFailed","sessionId":"S","params":{"requestId":"n1","errorText":"net::ERR_FAILED"}}'
  printf '%s\0' '{"method":"Page.frameNavigated","sessionId":"S","params":{"frame":{"id":"T","url":"http://127.0.0.1/"}}}'
  printf '%s\0' '{"method":"Page.loadEventFired","sessionId":"S","params":{}}'
} | seed browser_protocol_fuzzer navigation
{
  printf '%s\0' '{"method":"Page.windowOpen","sessionId":"S","params":{"url":"http://127.0.0.1/w","windowName":"w","userGesture":true}}'
  printf '%s\0' '{"method":"Page.javascriptDialogOpening","sessionId":"S","params":{"type":"beforeunload"}}'
  printf '%s\0' '{"method":"Page.downloadWillBegin","sessionId":"S","params":{"url":"http://127.0.0.1/f","suggestedFilename":"f"}}'
  printf '%s\0' '{"method":"Runtime.exceptionThrown","sessionId":"S","params":{"exceptionDetails":{"text":"x","exception":{"description":"Error: y"}}}}'
  printf '%s\0' '{"method":"Target.targetCreated","params":{"targetInfo":{"type":"page","targetId":"U","openerId":"T"}}}'
  printf '%s\0' '{"method":"Inspector.targetCrashed","sessionId":"S","params":{}}'
  printf '%s\0' '{"id":999999,"result":{}}'
} | seed browser_protocol_fuzzer windows_and_dialogs
