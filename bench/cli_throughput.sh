#!/usr/bin/env bash
# Rows per second of polonaise-cli: the initial expression over generated rows
# of two values, as plain rows and as a CSV file, on one thread and on two;
# beside `bc -l` computing the same rows (skipped when bc is not installed).
#   bench/cli_throughput.sh [BUILD_DIR] [ROWS]
set -euo pipefail
build=${1:-build}
rows=${2:-2000000}
cli="$build/app/cli/polonaise-cli"
expression="6 y 2 + 312 / - 12 +"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v n="$rows" 'BEGIN { srand(7); for (i = 0; i < n; i++) printf "%.6g %.6g\n", rand() * 100, 1 + rand() * 1000 }' > "$work/rows.txt"
{ echo "x,y"; tr ' ' ',' < "$work/rows.txt"; } > "$work/rows.csv"

# The best of three runs (the machine may be shared) of a command reading the
# file given first: "wall-seconds cpu-seconds".
best() {
  local input=$1 b="" line
  shift
  for _ in 1 2 3; do
    line=$( { TIMEFORMAT='%R %U %S'; time "$@" < "$input" > "$work/out"; } 2>&1 | tail -n 1)
    b=$(echo "$line" | awk -v b="$b" '{ t = $1; c = $2 + $3; split(b, o, " ");
      if (b == "" || t < o[1]) print t, c; else print b }')
  done
  echo "$b"
}
report() {
  awk -v n="$2" -v t="${3% *}" -v c="${3#* }" -v what="$1" 'BEGIN {
    printf "%-28s %9d rows in %7.3f s: %10.0f rows/s  (%.3f s of processor time)\n", what, n, t, n / t, c }'
}
rate() { awk -v n="$1" -v t="${2% *}" 'BEGIN { print n / t }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
declare -A rate
for jobs in 1 2; do
  t=$(best "$work/rows.txt" "$cli" -j "$jobs" "$expression" "x y")
  report "plain rows, $jobs thread(s)" "$rows" "$t"
  rate[plain$jobs]=$(rate "$rows" "$t")
  cp "$work/out" "$work/plain$jobs"
  t=$(best "$work/rows.csv" "$cli" -j "$jobs" --csv - "$expression")
  report "CSV, $jobs thread(s)" "$rows" "$t"
  rate[csv$jobs]=$(rate "$rows" "$t")
  cp "$work/out" "$work/csv$jobs"
done
cmp -s "$work/plain1" "$work/plain2" && cmp -s "$work/csv1" "$work/csv2" && echo "two threads: output identical to one thread"
awk -v a="${rate[plain2]}" -v b="${rate[plain1]}" -v c="${rate[csv2]}" -v d="${rate[csv1]}" \
  'BEGIN { printf "two threads against one: plain %.2fx, CSV %.2fx\n", a / b, c / d }'

# What two busy cores give this machine at all: two one-thread processes at
# once, each on half the rows (a processor that runs one busy core faster
# than two, or a host that shares them, shows here as below 2x).
half=$((rows / 2))
head -n "$half" "$work/rows.txt" > "$work/half1.txt"
tail -n "+$((half + 1))" "$work/rows.txt" > "$work/half2.txt"
halves() {
  "$cli" -j 1 "$expression" "x y" < "$work/half1.txt" > "$work/out1" &
  "$cli" -j 1 "$expression" "x y" < "$work/half2.txt" > "$work/out2"
  wait
}
t=$(best /dev/null halves)
report "two processes, half each" "$rows" "$t"
awk -v a="$(rate "$rows" "$t")" -v b="${rate[plain1]}" \
  'BEGIN { printf "two processes against one thread: %.2fx (the machine'"'"'s own limit for two cores)\n", a / b }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if command -v bc > /dev/null; then
  # bc is far slower: a tenth of the rows, the same computation, one row each.
  n=$((rows / 10))
  head -n "$n" "$work/rows.txt" | awk '{ printf "x=%s; y=%s; 312/(y+2)-6+12\n", $1, $2 }' > "$work/rows.bc"
  t=$(best "$work/rows.bc" bc -l)
  report "bc -l" "$n" "$t"
else
  echo "bc -l: not installed, skipped"
fi
