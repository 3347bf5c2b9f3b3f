#!/usr/bin/env bash
# Time of polonaise-cli --csv on a file whose first record holds one long
# quoted field (doubled quotes, separators and line ends inside it), of 50 and
# 100 MB, on one thread and on two: a field is read, kept and written back in
# time linear in its length.
#   bench/csv_long_field.sh [BUILD_DIR] [ROUNDS]
# Each figure is the best of the rounds (wall clock, and processor time).
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
cli="$build/app/cli/polonaise-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for mb in 50 100; do
  # 9-byte pieces: ab ""c,d and a line feed.
  awk -v n=$((mb * 1000000 / 9)) 'BEGIN { printf "note,x\n\""; for (i = 0; i < n; i++) printf "ab \"\"c,d\n"; printf "\",2\n3,4\n" }' \
    > "$work/long.csv"
  size=$(stat -c %s "$work/long.csv")
  for jobs in 1 2; do
    best=""
    for ((r = 0; r < rounds; r++)); do
      line=$( { TIMEFORMAT='%R %U %S'; time "$cli" -j "$jobs" --csv "$work/long.csv" "x 1 +" > "$work/out"; } 2>&1 | tail -n 1)
      read -r t u s <<< "$line"
      if [ -z "$best" ] || awk -v a="$t" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
        best="$t $(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')"
      fi
    done
    tail -c 13 "$work/out" | grep -q '",2,3' || { echo "unexpected output" >&2; exit 1; }
    printf "%3d MB field (%d bytes of file), %d thread(s): %6.3f s (%.3f s of processor time)\n" \
      "$mb" "$size" "$jobs" "${best%% *}" "${best##* }"
  done
done
