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

# Xvfb picks a free display itself and writes its number once it accepts clients. X servers
# started at the same moment can still leave one of them on a display whose socket no longer
# reaches it, so the server must answer on its display, and openbox must open it; otherwise a
# new server is started. Each wait gives up after 30 s: a loaded machine can be slow.
start_desktop() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xpid=$!
  tries=0
  while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ] || ! kill -0 "$xpid" 2>/dev/null; then
      echo "Xvfb did not start:"; cat "$work/xvfb.log"; return 1
    fi
    sleep 0.1
  done
  DISPLAY=:$(head -n1 "$work/display")
  export DISPLAY
  tries=0
  # It answers at once unless its socket was lost: a few seconds are plenty.
  until xprop -root >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 50 ] || ! kill -0 "$xpid" 2>/dev/null; then
      echo "Xvfb does not answer on $DISPLAY:"; cat "$work/xvfb.log"; return 1
    fi
    sleep 0.1
  done

  HOME=$work openbox >"$work/openbox.log" 2>&1 &
  wmpid=$!
  # The window manager is ready once it has announced itself on the root window.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ] || ! kill -0 "$wmpid" 2>/dev/null; then
      echo "openbox did not start on $DISPLAY:"; cat "$work/openbox.log"; return 1
    fi
    sleep 0.1
  done
}

attempt=1
until start_desktop; do
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  xpid= wmpid=
  attempt=$((attempt + 1))
  [ $attempt -le 5 ] || exit 1
  echo "starting the desktop again (attempt $attempt)"
done

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$@"
