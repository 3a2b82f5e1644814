#!/usr/bin/env bash
# Screenshots of the program under a virtual display with a window manager, as a
# clerk's laptop shows it. Needs xvfb, openbox, xdotool and imagemagick on this
# machine (tools for looking, not build dependencies).
#
#   tools/screenshot.sh [-s 1366x768] [-d folder] step...
#
# Steps, run in order once the main window is up:
#   shot NAME        writes NAME.png into the output folder (default ./shots)
#   click X Y        a left click at screen position X,Y
#   key KEYS         keys as xdotool names them (Return, alt+F4, ...)
#   type TEXT        types TEXT
#   sleep SECONDS
# The program runs in a fresh program folder under LANG=zh_TW.UTF-8, from
# build/app/zvrental (override with ZV_PROGRAM), on a random display from :90 to :98
# (override with ZV_DISPLAY).
set -euo pipefail
size=1366x768
out=$PWD/shots
while getopts "s:d:" o; do
  case $o in
    s) size=$OPTARG ;;
    d) out=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
program=${ZV_PROGRAM:-$root/build/app/zvrental}
[ -x "$program" ] || { echo "no program at $program: build first" >&2; exit 1; }
mkdir -p "$out"
folder=$(mktemp -d)
display=${ZV_DISPLAY:-:$((90 + RANDOM % 9))}
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$folder"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
(cd "$folder" && LANG=zh_TW.UTF-8 LC_ALL=zh_TW.UTF-8 QT_QPA_PLATFORM=xcb exec "$program") >"$folder.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool search --name "公司名稱" >/dev/null 2>&1 && break; sleep 0.2; done
sleep 2

while [ $# -gt 0 ]; do
  case $1 in
    shot) import -window root "$out/$2.png"; echo "$out/$2.png"; shift 2 ;;
    click) xdotool mousemove "$2" "$3" click 1; sleep 1; shift 3 ;;
    key) xdotool key "$2"; sleep 1; shift 2 ;;
    type) xdotool type --delay 50 "$2"; sleep 0.5; shift 2 ;;
    sleep) sleep "$2"; shift 2 ;;
    *) echo "unknown step $1" >&2; exit 2 ;;
  esac
done
