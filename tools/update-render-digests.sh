#!/usr/bin/env bash
# Rewrites tests/sound/render_digests.txt from the current build: run it only
# after a change that is meant to alter the sound, and commit the new file with
# a message that says why the sound changed. The tests never write the file.
#
#   tools/update-render-digests.sh [--build DIR]
#
# Builds the digest writer in the native tree (build/native by default), renders
# every case with the scalar sound path and shows which lines changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/native

while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    -h | --help)
      sed -n '2,9s/^# \{0,1\}//p' "$0"
      exit 0 ;;
    *) echo "update-render-digests.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

[ -f "$build/CMakeCache.txt" ] || cmake --preset native -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target corvane_render_digests -j 8 >/dev/null
file=$root/tests/sound/render_digests.txt
"$build/tests/corvane_render_digests" "$file"
git -C "$root" diff --stat -- "$file" || true
