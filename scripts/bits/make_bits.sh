#!/usr/bin/env bash
# Writes tests/numeric/data/bits.bin, the results of the extended functions
# that ExtendedMath_bits_test compares bit for bit, from the library as built
# here (Release, build/). Run it only when a function's results change on
# purpose, and say why in the commit.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
ensure_packages g++ cmake
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc)" --target polonaise > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -I src -I include -o "$work/bits" scripts/bits/bits.cpp build/src/libpolonaise.a
"$work/bits" tests/numeric/data/bits.bin
ls -l tests/numeric/data/bits.bin
