#!/usr/bin/env bash
# Screenshots of the entry forms as a clerk sees them: the program under Xvfb with
# openbox at 1366x768 and LANG=zh_TW.UTF-8, on a fresh program folder. The PNGs go
# to the folder given (default /tmp/zv-shots); look at each of them.
# Needs xvfb, openbox, xdotool and imagemagick (tools only, not program packages).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-/tmp/zv-shots}"
mkdir -p "$out"
run="$(mktemp -d)"
display=":${ZV_SHOT_DISPLAY:-77}"
Xvfb "$display" -screen 0 1366x768x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY="$display" openbox >/dev/null 2>&1 &
wm=$!
(cd "$run" && LANG=zh_TW.UTF-8 DISPLAY="$display" QT_QPA_PLATFORM=xcb exec "$OLDPWD/build/app/zvrental") >/dev/null 2>&1 &
app=$!
trap 'kill $app $wm $xvfb 2>/dev/null || true; rm -rf "$run"' EXIT
shot() { sleep "${2:-2}"; DISPLAY="$display" import -window root "$out/$1.png"; }
click() { DISPLAY="$display" xdotool mousemove "$1" "$2" click 1; }
keys() { DISPLAY="$display" xdotool key "$@"; }
shot main 6
# The panel's 客戶資料建立系統 (基本資料, second button of the first row).
click 590 456
shot customer-register
keys alt+a            # 新增
shot customer-new
DISPLAY="$display" xdotool type --delay 40 "C001"
keys Return
DISPLAY="$display" xdotool type --delay 40 "王小明汽車有限公司"
keys Return
shot customer-enter
# The key picker of the register (F2 in the number box).
keys shift+Tab shift+Tab F2
shot customer-picker
keys Escape
shot customer-after-picker 1
