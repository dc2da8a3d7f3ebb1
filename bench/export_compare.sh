#!/usr/bin/env bash
# The plain-text export benchmark (release build) beside iconv converting
# the same bytes from the ANSI set to the PC set: each figure in
# milliseconds and our time over iconv's.
# Usage: bench/export_compare.sh [path of export_bench]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build-release/bench/export_bench}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
VLM_BENCH_TEXT=$tmp/text "$bin" --benchmark_format=json >"$tmp/bench.json"

best_ns=
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  iconv -f CP1252 -t CP850 -c "$tmp/text" >"$tmp/out" || true
  end=$(date +%s%N)
  ns=$((end - start))
  if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
done

python3 - "$tmp/bench.json" "$best_ns" "$(stat -c %s "$tmp/text")" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))["benchmarks"]
ours = next(b["real_time"] for b in report if b["name"].startswith("ExportFourMegabytes"))
theirs = int(sys.argv[2]) / 1e6
print(f"text: {int(sys.argv[3]) / 1e6:.2f} MB")
print(f"export through vl_ascii.flt: {ours:.1f} ms (aim: 200 ms)")
print(f"iconv CP1252 -> CP850:       {theirs:.1f} ms")
print(f"ratio: {ours / theirs:.1f}")
PY
