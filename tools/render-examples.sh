#!/usr/bin/env bash
# Renders every example MIDI file through Corvane into out/: builds the native
# tool and plug-in first when they are missing (only those two targets).
#
#   tools/render-examples.sh [--build DIR] [--out DIR]
#
# Which programs play which file is listed in examples/renders.list.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/native
out=$root/out

while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    -h | --help)
      sed -n '2,7s/^# \{0,1\}//p' "$0"
      exit 0 ;;
    *) echo "render-examples.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

tool=$build/corvane-render/corvane-render
plugin=$build/Corvane.so

if [ ! -x "$tool" ] || [ ! -f "$plugin" ]; then
  # A fresh Debian 12 machine may lack the compiler and build tools.
  "$root/tools/ensure-packages.sh" build
  if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "Configuring $build"
    cmake --preset native -S "$root" -B "$build" >/dev/null
  fi
  echo "Building corvane-render and Corvane.so in $build"
  cmake --build "$build" --target corvane-render Corvane -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
fi

mkdir -p "$out"
while IFS='|' read -r midi program name; do
  case $midi in '' | '#'*) continue ;; esac
  "$tool" --plugin "$plugin" --program "$program" "$root/examples/$midi" "$out/$name.wav"
  echo "$out/$name.wav  ($midi, \"$program\")"
done < "$root/examples/renders.list"
