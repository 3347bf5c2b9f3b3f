#!/usr/bin/env bash
# The calculator window with very long expressions, on a virtual X display
# (Xvfb): time of a keystroke at 100,000 and 1,000,000 characters, and the
# processor time of the idle window over ten seconds.
#   bench/window.sh [BUILD_DIR] [ARGUMENTS of window_keystrokes...]
set -euo pipefail
build=${1:-build}
shift || true
exec xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$build/bench/window_keystrokes" "$@"
