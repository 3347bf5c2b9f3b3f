#!/usr/bin/env bash
# Builds the library (Release, build/) and scripts/accuracy/sweep.cpp against
# it and Debian's MPFR (libmpfr-dev, installed when missing: run as root; only
# this measurement needs it), then runs the sweep: a Markdown table per
# function of the worst error in ulps and the share correctly rounded, next to
# the C library's. Arguments go to the sweep (--points N, --threads T, names).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
ensure_packages g++ cmake libmpfr-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc)" --target polonaise > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -I src -I include -o "$work/sweep" scripts/accuracy/sweep.cpp build/src/libpolonaise.a -lmpfr -lgmp -pthread
grep -m1 "model name" /proc/cpuinfo | sed 's/.*: /processor: /'
"$work/sweep" "$@"
