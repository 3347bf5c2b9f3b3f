#!/usr/bin/env bash
# The Atelier with long expressions, on a virtual X display (Xvfb): the time
# of a keystroke at 1,000, 10,000 and 100,000 tokens and its parts (bench/
# window.sh does the same for the calculator window).
#   bench/atelier.sh [BUILD_DIR] [TOKENS...]
#   bench/atelier.sh [BUILD_DIR] --trace [POINTS...]   (W2 with the panel Tracé in front)
set -euo pipefail
build=${1:-build}
shift || true
exec xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$build/bench/atelier_keystrokes" "$@"
