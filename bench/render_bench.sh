#!/usr/bin/env bash
# Plays the same eight-voice MIDI file through Corvane and through amsynth
# with corvane-render and prints each one's real-time factor (seconds of audio
# rendered per second of plug-in processing, best of several runs) and their
# ratio. The tail is left out so both render exactly the music's length.
#
#   bench/render_bench.sh [--build DIR] [--runs N] [--midi FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/native
runs=5
midi=$root/examples/eight_voices.mid
amsynth=/usr/lib/vst/amsynth_vst.so

while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --midi) midi=$(realpath -m "$2"); shift 2 ;;
    -h | --help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "render_bench.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

tool=$build/tools/corvane-render/corvane-render
corvane=$build/Corvane.so
for f in "$tool" "$corvane"; do
  [ -f "$f" ] || { echo "render_bench.sh: $f is not built (cmake --build $build)" >&2; exit 1; }
done
[ -f "$amsynth" ] || { echo "render_bench.sh: $amsynth missing; install Debian's amsynth" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# best_factor PLUGIN [OPTIONS...]: the highest real-time factor of $runs renders.
best_factor() {
  local plugin=$1 best=0 factor
  shift
  for _ in $(seq "$runs"); do
    factor=$("$tool" --quiet --time --tail 0 --plugin "$plugin" "$@" "$midi" "$scratch/out.wav" |
      sed -n 's/.*real-time factor \([0-9.]*\).*/\1/p')
    best=$(awk -v a="$best" -v b="$factor" 'BEGIN { print (b > a ? b : a) }')
  done
  echo "$best"
}

corvane_factor=$(best_factor "$corvane" --program Horn)
amsynth_factor=$(best_factor "$amsynth")
echo "MIDI file: $midi (best of $runs runs each)"
echo "Corvane: real-time factor $corvane_factor"
echo "amsynth: real-time factor $amsynth_factor"
awk -v c="$corvane_factor" -v a="$amsynth_factor" \
  'BEGIN { printf "ratio Corvane / amsynth: %.2f (above 1: Corvane renders faster)\n", c / a }'
