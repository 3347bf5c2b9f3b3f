#!/usr/bin/env bash
# Regenerates the reference data of the accuracy tests (tests/numeric/data)
# with MPFR (gcc and Debian's libmpfr-dev, installed when missing: run as root;
# only this generator needs them), and the extended functions by the accuracy
# sweep (scripts/accuracy). The output is checked in, so
# this only runs when the sweeps change.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../lib.sh
source "$here/../lib.sh"
ensure_packages gcc libmpfr-dev
data="$here/../../tests/numeric/data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gcc -std=c11 -O2 -Wall -Wextra -o "$work/reference" "$here/reference.c" -lmpfr -lgmp -lm
mkdir -p "$data"
"$work/reference" "$data"
wc -l "$data"/*.txt
# The extended functions (src/numeric/ExtendedMath.h): 1000 random points of
# each, over its ranges, and the edges, by the accuracy sweep.
"$here/../accuracy/run.sh" --points 1000 --reference "$data/functions.txt" > /dev/null
wc -l "$data/functions.txt"
