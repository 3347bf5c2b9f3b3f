#!/usr/bin/env bash
# Regenerates the reference data of the accuracy tests (tests/numeric/data)
# with MPFR. Needs gcc and Debian's libmpfr-dev; the output is checked in, so
# this only runs when the sweeps change.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
data="$here/../../tests/numeric/data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gcc -std=c11 -O2 -Wall -Wextra -o "$work/reference" "$here/reference.c" -lmpfr -lgmp -lm
mkdir -p "$data"
"$work/reference" "$data"
wc -l "$data"/*.txt
