#!/bin/sh
# with-pty-as-port.sh SLAVE DEVICE PROGRAM [ARGS...]
# Run inside a private mount namespace (unshare -m --propagation private): puts the
# pseudo-terminal SLAVE where the serial port DEVICE is, so PROGRAM opens the test's pty
# when it opens the port; nobody outside the namespace sees the change. Where DEVICE does
# not exist, a private /dev is made first: a tmpfs carrying binds of every entry of the real
# one, and an empty file for DEVICE to bind onto.
# Exit status 77: the mounts were refused (not root, or no mount rights here).
set -u
slave=$1 device=$2
shift 2

refused() { echo "with-pty-as-port: $*" >&2; exit 77; }

if [ ! -e "$device" ]; then
  case "$device" in
    /dev/*) ;;
    *) refused "$device does not exist and is not under /dev" ;;
  esac
  stage=$(mktemp -d) || refused "no temporary folder"
  mount -t tmpfs -o mode=755 corvane-dev "$stage" || refused "cannot mount a tmpfs"
  for entry in /dev/* /dev/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    copy=$stage/${entry#/dev/}
    if [ -L "$entry" ]; then
      cp -P "$entry" "$copy"
    elif [ -d "$entry" ]; then
      mkdir "$copy" && mount --rbind "$entry" "$copy"
    else
      : >"$copy" && mount --bind "$entry" "$copy"
    fi || refused "cannot copy $entry into the private /dev"
  done
  mount --move "$stage" /dev || refused "cannot put the private /dev in place"
  mkdir -p "$(dirname "$device")" && : >"$device" || refused "cannot make $device"
fi
mount --bind "$slave" "$device" || refused "cannot bind $slave onto $device"
# The serial layer locks a port through a file in the lock folder, which the whole machine
# shares: a private one, so that another run's program on the real port of that name cannot
# make this one's port look busy.
lockdir=$(readlink -f /var/lock 2>/dev/null || echo /var/lock)
if [ -d "$lockdir" ]; then
  mount -t tmpfs -o mode=1777 corvane-lock "$lockdir" || refused "cannot make a private $lockdir"
fi
exec "$@"
