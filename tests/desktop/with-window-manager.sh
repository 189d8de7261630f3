#!/bin/sh
# with-window-manager.sh WIDTHxHEIGHT SCALE PROGRAM [ARGS...]
# Runs PROGRAM on a desktop of its own: a virtual X screen of the given size with the openbox
# window manager, on the xcb platform at the given Qt scale factor. Exit status 77 (skipped)
# when Xvfb, openbox or the X utilities are missing.
set -u
size=$1 scale=$2
shift 2
for tool in Xvfb openbox xwininfo xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is missing (scripts/install-deps installs xvfb, openbox and x11-utils)"
    exit 77
  fi
done

work=$(mktemp -d) || exit 1
xpid= wmpid=
cleanup() {
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display itself and writes its number once it accepts clients. Each of
# the two waits gives up after 30 s: a loaded machine can be slow to start them.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
tries=0
while [ ! -s "$work/display" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 300 ] || ! kill -0 "$xpid" 2>/dev/null; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

HOME=$work openbox >"$work/openbox.log" 2>&1 &
wmpid=$!
# The window manager is ready once it has announced itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ $tries -gt 300 ] || ! kill -0 "$wmpid" 2>/dev/null; then
    echo "openbox did not start:"; cat "$work/openbox.log"; exit 1
  fi
  sleep 0.1
done

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$@"
