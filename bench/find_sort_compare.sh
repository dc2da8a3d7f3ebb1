#!/usr/bin/env bash
# The find and sort benchmark (release build) beside grep -c and sort on
# the same texts: each figure in milliseconds and our time over theirs.
# Usage: bench/find_sort_compare.sh [path of find_sort_bench]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build-release/bench/find_sort_bench}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
VLM_BENCH_TEXT=$tmp/text "$bin" --benchmark_format=json >"$tmp/bench.json"

# The best of five runs of a command, in milliseconds.
best() {
  local best_ns=
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null || true
    end=$(date +%s%N)
    local ns=$((end - start))
    if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
  done
  awk -v ns="$best_ns" 'BEGIN { printf "%.2f", ns / 1e6 }'
}

grep_absent=$(best grep -c absent7 "$tmp/text.find")
grep_wild=$(best grep -c -E '.qq7' "$tmp/text.find")
sort_lines=$(best env LC_ALL=C sort -o "$tmp/sorted" "$tmp/text.sort")

python3 - "$tmp/bench.json" "$grep_absent" "$grep_wild" "$sort_lines" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))["benchmarks"]
runs = {b["name"].split("/")[0]: b["real_time"] for b in report}
cpus = {b["name"].split("/")[0]: b["cpu_time"] for b in report}
pairs = [("ReadTextOnly", "grep -c absent7", float(sys.argv[2])),
         ("FindAbsentWord", "grep -c absent7", float(sys.argv[2])),
         ("FindLeadingWildcard", "grep -c -E .qq7", float(sys.argv[3])),
         ("SortTenThousandParagraphs", "sort (C locale)", float(sys.argv[4]))]
for ours, theirs, ms in pairs:
    mine = runs.get(ours)
    if mine is None:
        print(f"{ours}: not run")
        continue
    cpu = cpus[ours]
    print(f"{ours}: {mine:.2f} ms ({cpu:.2f} ms CPU); {theirs}: {ms:.2f} ms; ratio {mine / ms:.2f}")
PY
