#!/usr/bin/env bash
# Renders the examples through Corvane.so natively and through Corvane.dll with
# the Windows build of corvane-render under Wine, and checks that the two agree
# sample by sample (and that they are not silent).
#
#   tools/cross-check.sh [--no-build] [--native DIR] [--win64 DIR] [--out DIR]
#                        [--tolerance X]
#
# The build trees default to build/native and build/win64 (or the variables
# CORVANE_NATIVE_BUILD and CORVANE_WIN64_BUILD). Without --no-build both trees
# are configured if needed and the tool and plug-in built in them. With
# --no-build a missing tree skips the check with exit code 77.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${CORVANE_NATIVE_BUILD:-$root/build/native}
win64=${CORVANE_WIN64_BUILD:-$root/build/win64}
out=
build=1
tolerance=1e-5

while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=0; shift ;;
    --native) native=$(realpath -m "$2"); shift 2 ;;
    --win64) win64=$(realpath -m "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --tolerance) tolerance=$2; shift 2 ;;
    -h | --help)
      sed -n '2,13s/^# \{0,1\}//p' "$0"
      exit 0 ;;
    *) echo "cross-check.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
out=${out:-$native/cross-check}

native_tool=$native/corvane-render/corvane-render
native_plugin=$native/Corvane.so
win_tool=$win64/corvane-render/corvane-render.exe
win_plugin=$win64/Corvane.dll
wine_run=$root/cmake/wine-run.sh

if [ $build = 1 ]; then
  for pair in "native:$native" "win64:$win64"; do
    preset=${pair%%:*}
    dir=${pair#*:}
    [ -f "$dir/CMakeCache.txt" ] || cmake --preset "$preset" -S "$root" -B "$dir" >/dev/null
    cmake --build "$dir" --target corvane-render Corvane -j 8 >/dev/null
  done
fi
for f in "$native_tool" "$native_plugin" "$win_tool" "$win_plugin"; do
  if [ ! -f "$f" ]; then
    echo "SKIP: $f is not built; run tools/cross-check.sh without --no-build to build both trees"
    exit 77
  fi
done
if [ ! -x /usr/lib/wine/wine64 ]; then
  echo "SKIP: /usr/lib/wine/wine64 not found; install Debian's wine64"
  exit 77
fi

mkdir -p "$out/native" "$out/win64"
mapfile -t renders < <(grep -v '^#' "$root/examples/renders.list" | grep .)

# Wine starts slowly, so the Windows renders run side by side.
pids=()
for entry in "${renders[@]}"; do
  IFS='|' read -r midi program name <<<"$entry"
  "$wine_run" "$win64/wineprefix" "$win_tool" --quiet --plugin "$win_plugin" \
    --program "$program" "$root/examples/$midi" "$out/win64/$name.wav" \
    >"$out/win64/$name.log" 2>&1 &
  pids+=($!)
done
for entry in "${renders[@]}"; do
  IFS='|' read -r midi program name <<<"$entry"
  "$native_tool" --quiet --plugin "$native_plugin" --program "$program" \
    "$root/examples/$midi" "$out/native/$name.wav"
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if [ $failed = 1 ]; then
  echo "FAIL: a Windows render failed:"
  cat "$out"/win64/*.log
  exit 1
fi

status=0
for entry in "${renders[@]}"; do
  IFS='|' read -r midi program name <<<"$entry"
  if ! "$native_tool" --stats "$out/native/$name.wav" | grep -q 'silent: no'; then
    echo "$name: FAIL, the render is silent, so there is nothing to compare"
    status=1
    continue
  fi
  if result=$("$native_tool" --compare "$out/native/$name.wav" "$out/win64/$name.wav" \
    --tolerance "$tolerance"); then
    echo "$name: ${result%%$'\n'*}"
  else
    echo "$name: FAIL, ${result//$'\n'/; }"
    status=1
  fi
done
if [ $status = 0 ]; then
  echo "PASS: Linux and Windows renders agree within $tolerance"
fi
exit $status
