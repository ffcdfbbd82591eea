#!/usr/bin/env bash
# Builds every configuration and runs every test: the native suite, the same
# suite under ASan+UBSan and again under TSan, the Windows build's
# suite under Wine, the Linux/Windows render cross-check, the style check
# (formatting and clang-tidy over the Linux and Windows sources) and a bounded
# fuzzing run of every fuzz target, with the fast sound kernels in lockstep against
# the scalar path meanwhile. First installs the Debian packages it needs when
# any are missing (tools/ensure-packages.sh). Exits non-zero when anything
# fails; nothing is skipped silently.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/ensure-packages.sh tests

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${CORVANE_FUZZ_SECONDS:-60}
failed=()
passed=()

step() {
  local name=$1
  shift
  echo
  echo "=== $name ==="
  local start=$SECONDS
  if "$@"; then
    passed+=("$name")
    echo "=== $name: passed in $((SECONDS - start)) s ==="
  else
    failed+=("$name")
    echo "=== $name: FAILED after $((SECONDS - start)) s ==="
  fi
}

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

native() { build native && ctest --preset native -j "$jobs"; }

asan() {
  build native-asan &&
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --preset native-asan -j "$jobs"
}

# The whole suite: besides the tests made for several threads (label
# concurrency), the handshake stress test and the end-to-end runs use threads.
tsan() {
  build native-tsan &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --preset native-tsan -j "$jobs" --no-tests=error
}

win64() { build win64 && ctest --preset win64 -j 4; }

cross_check() { tools/cross-check.sh; }

# clang-tidy over the whole tree on every processor; it reads the native and
# Windows builds' compile commands.
style() { tools/check-style.sh; }

# Beside the fuzz targets, the long lockstep run of the fast sound kernels
# against the scalar path (native build, every kernel at once for as long as
# a fuzz target runs).
fuzz() {
  local log=build/native/lockstep.log
  build/native/tests/corvane_lockstep --seconds "$fuzz_seconds" >"$log" 2>&1 &
  local lockstep_pid=$! fuzz_status=0 lockstep_status=0
  CORVANE_FUZZ_SECONDS=$fuzz_seconds fuzz/run-fuzzers.sh || fuzz_status=$?
  wait "$lockstep_pid" || lockstep_status=$?
  cat "$log"
  [ "$fuzz_status" = 0 ] && [ "$lockstep_status" = 0 ]
}

step "native build and tests" native
step "ASan+UBSan build and tests" asan
step "TSan build and tests" tsan
step "Windows build and tests under Wine" win64
step "Linux/Windows render cross-check" cross_check
step "style: format and tidy" style
step "fuzzing (${fuzz_seconds} s per target)" fuzz

echo
echo "Stages passed: ${#passed[@]}; failed: ${#failed[@]}"
for f in "${failed[@]+"${failed[@]}"}"; do echo "  FAILED: $f"; done
echo "${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
