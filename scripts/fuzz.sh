#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer; preset fuzz, build/fuzz/) and runs every target
# of the build for a bounded time, side by side: first each input kept in its
# seed corpus fuzz/corpus/<target>/ is replayed once, then libFuzzer runs from a
# scratch copy of that corpus (the repository's stays unchanged). Any crash, leak,
# timeout or out-of-memory input fails the script. Installs the Debian
# packages it needs when they are missing.
#   scripts/fuzz.sh [target...]          (default: every target)
#   KMX_FUZZ_SECONDS=300 scripts/fuzz.sh  (seconds per target, default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
kmx_need_packages "${KMX_BUILD_PACKAGES[@]}" "${KMX_FUZZ_PACKAGES[@]}"

seconds="${KMX_FUZZ_SECONDS:-60}"
build=build/fuzz
# Absolute: a target may work in a scratch directory of its own.
work="$PWD/$build/fuzz-work"

cmake --workflow --preset fuzz

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

wanted() {
  [ ${#selected[@]} -eq 0 ] && return 0
  local t
  for t in "${selected[@]}"; do [ "$t" = "$1" ] && return 0; done
  return 1
}

selected=("$@")
# Targets fuzz side by side, each libFuzzer process on one core, at most
# KMX_FUZZ_JOBS at a time (default: the processors online), so the wall time
# stays near one budget whatever the number of targets.
jobs="${KMX_FUZZ_JOBS:-$(nproc)}"
names=()
running=0

# Runs one target: its kept inputs once, then libFuzzer for the budget.
# Writes its verdict to $dir/verdict ("passed" or "failed").
fuzz_one() {
  local name="$1" fuzzer="$2" replay="$3"
  local seeds="fuzz/corpus/$name"
  local dir="$work/$name"
  echo failed >"$dir/verdict"
  if ! "$replay" "$dir/corpus" </dev/null >"$dir/replay.log" 2>&1; then
    {
      tail -n 40 "$dir/replay.log"
      echo "== $name: a kept input fails (log: $dir/replay.log)"
    } >"$dir/report"
    return
  fi
  local rc=0
  # Limits per input tight enough that a read which takes seconds or
  # hundreds of megabytes is a finding (the object target checks each read
  # against the library's own memory as well).
  "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=300 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" </dev/null >"$dir/fuzz.log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ] || [ -n "$(ls -A "$dir/artifacts")" ]; then
    {
      tail -n 60 "$dir/fuzz.log"
      echo "== $name: FINDING (exit $rc); inputs in $dir/artifacts/:"
      ls -l "$dir/artifacts"
      echo "   replay: $replay $dir/artifacts/<file>"
      echo "   minimise: $fuzzer -minimize_crash=1 -max_total_time=60 -exact_artifact_path=$dir/min $dir/artifacts/<file>"
    } >"$dir/report"
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done ' "$dir/fuzz.log" >"$dir/report" || true
    echo passed >"$dir/verdict"
  fi
}

while IFS=$'\t' read -r name fuzzer replay; do
  [ -n "$name" ] || continue
  wanted "$name" || continue
  dir="$work/$name"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  [ -d "fuzz/corpus/$name" ] && cp -R "fuzz/corpus/$name/." "$dir/corpus/"
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== $name: replaying fuzz/corpus/$name, then fuzzing for ${seconds} s"
  fuzz_one "$name" "$fuzzer" "$replay" &
  running=$((running + 1))
  names+=("$name")
done <"$build/fuzz-targets.txt"
wait

passed=0
failed=()
for name in "${names[@]}"; do
  echo "== $name: $(cat "$work/$name/verdict")"
  cat "$work/$name/report" 2>/dev/null || true
  if [ "$(cat "$work/$name/verdict")" = passed ]; then
    passed=$((passed + 1))
  else
    failed+=("$name")
  fi
done

if [ $((passed + ${#failed[@]})) -eq 0 ]; then
  echo "no fuzz target ran (listed in $build/fuzz-targets.txt: $(cut -f1 "$build/fuzz-targets.txt" | xargs))" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]}"
fi
echo "fuzz: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
