#!/usr/bin/env bash
# The one entry point: ./do test | test-whole | build | run [document] | bench | disks | fuzz [TARGET] SECONDS|check
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"

# VLM_JOBS caps the parallel jobs where several builds share a machine.
jobs=${VLM_JOBS:-$(nproc 2>/dev/null || echo 4)}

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
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVLM_SANITIZE="$san" \
    -DVLM_WERROR="${VLM_WERROR:-OFF}" >/dev/null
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
  test-whole)
    # Each test binary once as a whole, its tests one after another in one
    # process, as documents follow each other in the program: what one
    # leaves behind shows in a later one. Arguments go to every binary
    # (--gtest_shuffle --gtest_random_seed=N).
    build build Debug ON
    export VELMORA_DISPLAY=headless
    bins=()
    for b in build/tests/*_tests; do [ -x "$b" ] && [ -f "$b" ] && bins+=("$b"); done
    [ ${#bins[@]} -gt 0 ] || { echo "do: no test binaries" >&2; exit 1; }
    printf '%s\n' "${bins[@]}" | xargs -P "$jobs" -I{} sh -c \
      'b=$(basename "$1"); shift; cd build/tests && ./"$b" --gtest_brief=1 "$@" >"$b.whole.log" 2>&1 ||
       { echo "do: $b failed, run whole:"; tail -40 "$b.whole.log"; exit 1; }' sh {} "$@" ;;
  bench)
    build build-release Release OFF
    for b in build-release/bench/*; do [ -x "$b" ] && [ -f "$b" ] && "$b" "$@"; done ;;
  run)
    build build-release RelWithDebInfo OFF
    if [ ! -x build-release/bin/velmora ]; then
      echo "do: the word processor is not built yet" >&2
      exit 1
    fi
    # The root the program finds (VELMORA_ROOT, else the XDG data home's
    # velmora), laid out by the installer on first use and kept after.
    if [ -z "${VELMORA_ROOT:-}" ]; then
      data=${XDG_DATA_HOME:-}
      case "$data" in /*) ;; *) data=${HOME:-/root}/.local/share ;; esac
      VELMORA_ROOT=$data/velmora
    fi
    export VELMORA_ROOT
    tools/makeroot build-release "$VELMORA_ROOT"
    exec build-release/bin/velmora "$@" ;;
  disks)
    build build-release RelWithDebInfo OFF
    if [ ! -x tools/makedisks ]; then
      echo "do: the installation disks cannot be laid out yet" >&2
      exit 1
    fi
    exec tools/makedisks build-release "${1:-disks}" ;;
  fuzz)
    # ./do fuzz [TARGET] SECONDS: one reader of untrusted bytes on arbitrary
    # input from its seeds (the document reader when no target is named);
    # arguments after SECONDS go to libFuzzer (-jobs=4 -workers=4).
    # ./do fuzz check: every target on the same inputs every time.
    fuzz_targets=(docfile compose metafile dib font paintdata wmfpicture drawing doctok ruledict sentence helpfile pictureframe longword)
    # Inputs a check makes from seed 1, as many as keep it within about two
    # minutes.
    declare -A fuzz_runs=([docfile]=4000 [compose]=300 [metafile]=8000 [dib]=4000 [font]=2500
                       [paintdata]=12000 [wmfpicture]=6000 [drawing]=6000 [doctok]=1500
                       [ruledict]=8000 [sentence]=10000 [helpfile]=20000 [pictureframe]=3000
                       [longword]=1600)
    target=docfile
    if [ $# -gt 0 ] && [ -n "${fuzz_runs[$1]:-}" ]; then target=$1; shift; fi
    seconds=${1:-60}
    [ $# -gt 0 ] && shift
    ensure_packages
    if [ ! -f build-fuzz/build.ninja ]; then
      CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVLM_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
    fi
    cmake --build build-fuzz -j "$jobs" --target vlmhook "${fuzz_targets[@]/%/_fuzz}"
    # A fresh corpus of the seeds each time, so that a run keeps to its time:
    # fixtures of the tree and what each target makes itself.
    seeds() {
      local t=$1 dir=build-fuzz/corpus/$1 f
      rm -rf "$dir"
      mkdir -p "$dir"
      case "$t" in
        docfile)
          for f in samples/docs/*; do
            [ -f "$f" ] && { printf '\000'; cat "$f"; } > "$dir/$(basename "$f")"
          done ;;
        compose)
          # Eight bytes of edits, then the document.
          for f in samples/docs/*.vlm docfile/fuzz/compose_seeds/*.vlm; do
            { printf '\001\200\002\100\203\377\004\020'; cat "$f"; } > "$dir/$(basename "$f")"
          done ;;
        metafile)
          cp platform/gdi/tests/fixtures/*.wmf "$dir/" ;;
        dib)
          # BMP files, read by the loader and by CreateDIBitmap.
          for f in tests/resources/fixtures/*.bmp; do
            { printf '\004\000\000\000\000\000\000\000\000'; cat "$f"; } > "$dir/load-$(basename "$f")"
            { printf '\003\000\000\000\000\000\000\000\000'; cat "$f"; } > "$dir/make-$(basename "$f")"
          done ;;
        font) ;;
        wmfpicture)
          # One byte of painting choices, then the file.
          for f in platform/gdi/tests/fixtures/*.wmf; do
            { printf '\003'; cat "$f"; } > "$dir/$(basename "$f")"
          done ;;
        helpfile) ;;  # the target writes its own
        doctok)
          # The sample documents as native ones; the target adds its own.
          for f in samples/docs/*.vlm; do
            { printf '\000\000\000\000'; cat "$f"; } > "$dir/$(basename "$f")"
          done ;;
        ruledict)
          # The shipped dictionary; the target adds a small one.
          cmake --build build-fuzz --target sntdata_files >/dev/null
          cp build-fuzz/bin/snt.dic "$dir/snt.dic" ;;
      esac
      case "$t" in docfile|compose) ;; *) VLM_FUZZ_SEEDS=$dir "build-fuzz/bin/${t}_fuzz" >/dev/null ;; esac
      [ "$t" = font ] && bdftopcf -o "$dir/seed.pcf" "$dir/seed.bdf"
      return 0
    }
    mkdir -p build-fuzz/artifacts
    # A number of seconds explores afresh each time; "check" makes the same
    # inputs from the seeds every time, for CI, whose outcome must not
    # depend on luck.
    if [ "$seconds" = check ]; then
      for t in "${fuzz_targets[@]}"; do
        seeds "$t"
        echo "do: fuzz check $t (${fuzz_runs[$t]} inputs)"
        "build-fuzz/bin/${t}_fuzz" -seed=1 -runs="${fuzz_runs[$t]}" -timeout=20 \
          -artifact_prefix="build-fuzz/artifacts/$t-" -print_final_stats=1 "build-fuzz/corpus/$t"
      done
      exit 0
    fi
    seeds "$target"
    exec "build-fuzz/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=20 \
      -artifact_prefix="build-fuzz/artifacts/$target-" -print_final_stats=1 "$@" "build-fuzz/corpus/$target" ;;
  *)
    echo "usage: ./do test|build|run [document]|bench|disks|fuzz [TARGET] SECONDS|check" >&2
    exit 2 ;;
esac
