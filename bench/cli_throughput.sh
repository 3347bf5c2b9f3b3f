#!/usr/bin/env bash
# Rows per second of polonaise-cli: the initial expression over generated rows
# of two values, as plain rows and as a CSV file, on one thread and on two;
# two one-thread processes at once on half the rows each (what two busy cores
# give this machine at all); beside `bc -l` computing the same rows (skipped
# when bc is not installed).
#   bench/cli_throughput.sh [BUILD_DIR] [ROWS] [ROUNDS]
# Each round runs every configuration once, in turn, so that all see the
# machine in the same states (a shared virtual machine drifts by tens of per
# cent within a second); each figure is the best of the rounds.
set -euo pipefail
build=${1:-build}
rows=${2:-2000000}
rounds=${3:-5}
cli="$build/app/cli/polonaise-cli"
expression="6 y 2 + 312 / - 12 +"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v n="$rows" 'BEGIN { srand(7); for (i = 0; i < n; i++) printf "%.6g %.6g\n", rand() * 100, 1 + rand() * 1000 }' > "$work/rows.txt"
{ echo "x,y"; tr ' ' ',' < "$work/rows.txt"; } > "$work/rows.csv"
half=$((rows / 2))
head -n "$half" "$work/rows.txt" > "$work/half1.txt"
tail -n "+$((half + 1))" "$work/rows.txt" > "$work/half2.txt"

plain1() { "$cli" -j 1 "$expression" "x y" < "$work/rows.txt" > "$work/plain1"; }
plain2() { "$cli" -j 2 "$expression" "x y" < "$work/rows.txt" > "$work/plain2"; }
csv1() { "$cli" -j 1 --csv - "$expression" < "$work/rows.csv" > "$work/csv1"; }
csv2() { "$cli" -j 2 --csv - "$expression" < "$work/rows.csv" > "$work/csv2"; }
halves() {
  "$cli" -j 1 "$expression" "x y" < "$work/half1.txt" > "$work/out1" &
  "$cli" -j 1 "$expression" "x y" < "$work/half2.txt" > "$work/out2"
  wait
}
configs=(plain1 csv1 plain2 csv2 halves)
declare -A wall cpu
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for ((r = 0; r < rounds; r++)); do
  for c in "${configs[@]}"; do
    line=$( { TIMEFORMAT='%R %U %S'; time "$c"; } 2>&1 | tail -n 1)
    read -r t u s <<< "$line"
    if [ -z "${wall[$c]:-}" ] || awk -v a="$t" -v b="${wall[$c]}" 'BEGIN { exit !(a < b) }'; then
      wall[$c]=$t
      cpu[$c]=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
    fi
  done
done
report() {
  awk -v n="$rows" -v t="${wall[$2]}" -v c="${cpu[$2]}" -v what="$1" 'BEGIN {
    printf "%-28s %9d rows in %7.3f s: %10.0f rows/s  (%.3f s of processor time)\n", what, n, t, n / t, c }'
}
report "plain rows, 1 thread" plain1
report "CSV, 1 thread" csv1
report "plain rows, 2 threads" plain2
report "CSV, 2 threads" csv2
report "two processes, half each" halves
cmp -s "$work/plain1" "$work/plain2" && cmp -s "$work/csv1" "$work/csv2" && echo "two threads: output identical to one thread"
awk -v p1="${wall[plain1]}" -v p2="${wall[plain2]}" -v c1="${wall[csv1]}" -v c2="${wall[csv2]}" -v h="${wall[halves]}" 'BEGIN {
  printf "two threads against one: plain %.2fx, CSV %.2fx; two processes against one thread: %.2fx\n",
    p1 / p2, c1 / c2, p1 / h }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if command -v bc > /dev/null; then
  # bc is far slower: a tenth of the rows, the same computation, one row each.
  n=$((rows / 10))
  head -n "$n" "$work/rows.txt" | awk '{ printf "x=%s; y=%s; 312/(y+2)-6+12\n", $1, $2 }' > "$work/rows.bc"
  line=$( { TIMEFORMAT='%R %U %S'; time bc -l < "$work/rows.bc" > "$work/out"; } 2>&1 | tail -n 1)
  awk -v n="$n" -v t="${line%% *}" 'BEGIN { printf "%-28s %9d rows in %7.3f s: %10.0f rows/s\n", "bc -l", n, t, n / t }'
else
  echo "bc -l: not installed, skipped"
fi
