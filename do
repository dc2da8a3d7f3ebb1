#!/usr/bin/env bash
# The one entry point: ./do test | build | run [document] | bench | disks | fuzz SECONDS|check
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"

jobs=$(nproc 2>/dev/null || echo 4)

ensure_packages() {
  local missing=()
  while read -r pkg; do
    pkg=${pkg%%#*}; pkg=${pkg//[[:space:]]/}
    [ -n "$pkg" ] || continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < tools/debian-packages.txt
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "do: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "do: missing packages; run as root:"
    echo "  apt-get update && apt-get install -y ${missing[*]}"
    exit 1
  fi
}

# build DIR TYPE SANITIZE
build() {
  local dir=$1 type=$2 san=$3
  ensure_packages
  # Configured every time: a folder that gained a CMakeLists.txt is only
  # seen at configure time.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVLM_SANITIZE="$san" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

cmd=${1:-test}
[ $# -gt 0 ] && shift
case "$cmd" in
  build)
    build build Debug ON ;;
  test)
    build build Debug ON
    export VELMORA_DISPLAY=headless
    ctest --test-dir build --output-on-failure -j "$jobs" --no-tests=error "$@" ;;
  bench)
    build build-release Release OFF
    for b in build-release/bench/*; do [ -x "$b" ] && [ -f "$b" ] && "$b" "$@"; done ;;
  run)
    build build-release RelWithDebInfo OFF
    if [ ! -x build-release/bin/velmora ]; then
      echo "do: the word processor is not built yet" >&2
      exit 1
    fi
    exec build-release/bin/velmora "$@" ;;
  disks)
    build build-release RelWithDebInfo OFF
    if [ ! -x tools/makedisks ]; then
      echo "do: the installation disks cannot be laid out yet" >&2
      exit 1
    fi
    exec tools/makedisks build-release "${1:-disks}" ;;
  fuzz)
    # ./do fuzz SECONDS: the document reader on arbitrary bytes, from the
    # fixture documents.
    ensure_packages
    if [ ! -f build-fuzz/build.ninja ]; then
      CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVLM_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
    fi
    cmake --build build-fuzz -j "$jobs" --target docfile_fuzz vlmhook
    # A fresh corpus of the seeds each time, so that the run keeps to its time.
    rm -rf build-fuzz/corpus
    mkdir -p build-fuzz/corpus
    for f in samples/docs/*; do
      [ -f "$f" ] && { printf '\000'; cat "$f"; } > "build-fuzz/corpus/$(basename "$f")"
    done
    # A number of seconds explores afresh each time; "check" makes the same
    # 4,000 inputs from the seeds every time, for CI, whose outcome must not
    # depend on luck.
    if [ "${1:-60}" = check ]; then
      exec build-fuzz/bin/docfile_fuzz -seed=1 -runs=4000 -print_final_stats=1 build-fuzz/corpus
    fi
    exec build-fuzz/bin/docfile_fuzz -max_total_time="${1:-60}" -print_final_stats=1 \
      build-fuzz/corpus ;;
  *)
    echo "usage: ./do test|build|run [document]|bench|disks|fuzz SECONDS|check" >&2
    exit 2 ;;
esac
