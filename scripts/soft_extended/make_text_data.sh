#!/usr/bin/env bash
# Regenerates the reference data of the software extended real's decimal
# conversions (tests/numeric/data/soft_text.txt) with MPFR (gcc and Debian's
# libmpfr-dev, installed when missing: run as root; only this generator needs
# them). The output is checked in, so this only runs when the cases change.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../lib.sh
source "$here/../lib.sh"
ensure_packages gcc libmpfr-dev
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gcc -std=c11 -O2 -Wall -Wextra -o "$work/text_data" "$here/text_data.c" -lmpfr -lgmp
"$work/text_data" "$here/../../tests/numeric/data/soft_text.txt"
wc -lc "$here/../../tests/numeric/data/soft_text.txt"
