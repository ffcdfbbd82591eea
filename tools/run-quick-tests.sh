#!/usr/bin/env bash
# The inner loop's test command, for each change before it is committed: the
# native build and its ctest suite (the fast kernels' render digests aside),
# the format check of every C++ file, and clang-tidy on the lines changed since
# BASE (new files included). The builds
# compile through ccache. Under two minutes for a small change on a warm tree;
# tools/run-all-tests.sh stays the full command (every build, sanitizers,
# Wine, the whole tree's clang-tidy, fuzzing) before landing and in CI.
#
#   tools/run-quick-tests.sh [BASE]   BASE: the branch or commit the change
#                                     starts from (default main)
#
# First installs the Debian packages the tests need when any are missing
# (tools/ensure-packages.sh). Every stage runs even when one before it failed;
# exits 1 when any failed, 2 on a wrong argument.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "run-quick-tests.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac
base=${1:-main}
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "run-quick-tests.sh: $base names no branch or commit" >&2
  exit 2
fi

tools/ensure-packages.sh tests

jobs=$(nproc 2>/dev/null || echo 2)
failed=()
start_all=$SECONDS

step() {
  local name=$1 start=$SECONDS
  shift
  echo
  echo "=== $name ==="
  if "$@"; then
    echo "=== $name: passed in $((SECONDS - start)) s ==="
  else
    failed+=("$name")
    echo "=== $name: FAILED after $((SECONDS - start)) s ==="
  fi
}

built=0
build() {
  # The preset is configured once; ninja configures again when a CMake file changes.
  if [ ! -f build/native/build.ninja ]; then cmake --preset native >/dev/null; fi
  cmake --build --preset native -j "$jobs" && built=1
}

# Tests run only on a build that succeeded: a stale binary would pass for it.
# The fast kernels' render digests are left to the full command: they take nearly
# half of the suite's time, the scalar kernel's digests still pin the sound,
# and the lockstep tests still hold every fast kernel to the scalar path bit
# for bit.
tests() {
  [ "$built" = 1 ] &&
    ctest --preset native -j "$jobs" -E 'RenderDigestsOf\..*_(sse2|avx2|avx512)'
}

step "native build" build
step "native tests" tests
step "style: format, and tidy of the lines changed since $base" tools/check-style.sh --changed "$base"

echo
if [ ${#failed[@]} -gt 0 ]; then
  for f in "${failed[@]}"; do echo "  FAILED: $f"; done
  echo "quick tests: ${#failed[@]} stages failed in $((SECONDS - start_all)) s"
  exit 1
fi
echo "quick tests: all passed in $((SECONDS - start_all)) s"
