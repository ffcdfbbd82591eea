#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan, no recovery), replays
# every kept regression input, then fuzzes all targets in parallel for
# CORVANE_FUZZ_SECONDS each (default 60) over their seed corpus and the
# regression inputs. Fails on any finding and prints the executions per target.
#
#   CORVANE_FUZZ_SECONDS  seconds per target (default 60)
#   CORVANE_FUZZ_WORKERS  parallel fuzzing processes per target (default 1)
#   CORVANE_FUZZ_BUILD    build folder (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${CORVANE_FUZZ_SECONDS:-60}
workers=${CORVANE_FUZZ_WORKERS:-1}
build=${CORVANE_FUZZ_BUILD:-build/fuzz}
jobs=$(( $(nproc 2>/dev/null || echo 2) < 8 ? $(nproc 2>/dev/null || echo 2) : 8 ))

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

targets=()
for t in state midi sound_design host_calls lv2 clap threads smf wav options preset; do
  if [ -x "$build/fuzz_$t" ]; then
    targets+=("$t")
  else
    echo "fuzz target $t was not built" >&2
    exit 1
  fi
done

# A quarantine of 32 MB (not 256) still keeps freed memory poisoned for many
# inputs' worth of allocation; the default made every plug-in instance come
# from fresh pages, which cost more than its construction.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The host-call target opens the editor with whatever the input holds as the
# host's window: on a desktop's display that could be some other program's
# window. With no display the editor refuses every open.
unset DISPLAY
common=(-timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=2048 -print_final_stats=1)
status=0

# Every input that once crashed a target must now pass.
for t in "${targets[@]}"; do
  dir=fuzz/regressions/$t
  shopt -s nullglob
  files=("$dir"/*)
  shopt -u nullglob
  if [ ${#files[@]} -gt 0 ]; then
    if "$build/fuzz_$t" "${common[@]}" "${files[@]}" >"$build/regressions-$t.log" 2>&1; then
      echo "regressions $t: ${#files[@]} inputs pass"
    else
      echo "regressions $t: FAILED (see $build/regressions-$t.log)"
      tail -n 40 "$build/regressions-$t.log"
      status=1
    fi
  fi
done

# New inputs go to a corpus in the build folder; the committed seeds stay small.
pids=()
for t in "${targets[@]}"; do
  work=$build/corpus-$t
  artifacts=$build/artifacts-$t
  mkdir -p "$work" "$artifacts" "fuzz/corpus/$t" "fuzz/regressions/$t"
  mode=()
  if [ "$workers" -gt 1 ]; then mode=(-fork="$workers" -ignore_crashes=0); fi
  "$build/fuzz_$t" "${common[@]}" "${mode[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$t" "fuzz/regressions/$t" \
    >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=$build/fuzz-$t.log
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}' || true)
  if [ "$execs" = 0 ]; then
    # Fork mode reports progress lines only: the last count is the total.
    execs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  fi
  echo "fuzz $t: $result, ${execs:-0} executions in $seconds s"
  if [ "$result" != ok ]; then
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written|DEADLY|timeout' "$log" | head -n 20 || true
    echo "  full log: $log; crashing inputs: $build/artifacts-$t/"
  fi
done

exit $status
