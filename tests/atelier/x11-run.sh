#!/bin/sh
# x11-run.sh [--wm] PROGRAM [ARGUMENTS...]: runs PROGRAM on a virtual X display
# of its own (Xvfb, 1280 x 800), with a window manager (openbox) when asked,
# so that a test sees the keys, focus and window frames of a real desktop.
# Exit status 77 (CTest's "skipped") when Xvfb or openbox is not installed.
wm=
if [ "$1" = --wm ]; then
  wm=1
  shift
fi
if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "skipped: Xvfb is not installed (Debian: xvfb)"
  exit 77
fi
if [ -n "$wm" ] && ! command -v openbox >/dev/null; then
  echo "skipped: openbox is not installed"
  exit 77
fi
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" sh -c '
  if [ -n "$0" ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # Ready once it names itself on the root window.
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
  fi
  "$@"
  status=$?
  [ -n "$0" ] && kill "$wm"
  exit $status' "$wm" "$@"
