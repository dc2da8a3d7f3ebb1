#!/usr/bin/env bash
# The spelling benchmark (release build) beside hunspell -l on the same
# text and dictionary: both in milliseconds, and how many times faster
# ours is.
# Usage: bench/spell_compare.sh [path of spell_bench]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build-release/bench/spell_bench}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
VLM_BENCH_TEXT=$tmp/text "$bin" --benchmark_format=json >"$tmp/bench.json"

start=$(date +%s%N)
hunspell -d en_US -l "$tmp/text" >"$tmp/unknown"
end=$(date +%s%N)
theirs_ms=$(awk -v ns="$((end - start))" 'BEGIN { printf "%.1f", ns / 1e6 }')

python3 - "$tmp/bench.json" "$theirs_ms" "$(wc -l <"$tmp/unknown")" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
ours, theirs = run["real_time"], float(sys.argv[2])
print(f"spelling the licence prose: ours {ours:.1f} ms ({int(run['words'])} words, "
      f"{int(run['unknown'])} unknown, {int(run['asked'])} asked of hunspell), "
      f"hunspell -l {theirs:.1f} ms ({sys.argv[3]} unknown): {theirs / ours:.1f} times faster")
PY
