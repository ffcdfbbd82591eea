#!/usr/bin/env bash
# Plays the same MIDI file through Corvane, once with each sound kernel this
# processor runs (CORVANE_KERNEL), and through amsynth, all with
# corvane-render, and prints each one's real-time factor (seconds of audio
# rendered per second of plug-in processing, best of several runs; the runs of
# all of them take turns, so that a busy machine slows them alike) and the
# ratios. The tail is left out so everything renders exactly the music's
# length. Without --midi the file holds eight notes held for ten seconds.
#
#   bench/render_bench.sh [--build DIR] [--runs N] [--midi FILE] [--program NAME]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/native
runs=5
midi=
described=
program="Alto Sax"
amsynth=/usr/lib/vst/amsynth_vst.so

while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --midi) midi=$(realpath -m "$2"); shift 2 ;;
    --program) program=$2; shift 2 ;;
    -h | --help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "render_bench.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

tool=$build/corvane-render/corvane-render
corvane=$build/Corvane.so
for f in "$tool" "$corvane"; do
  [ -f "$f" ] || { echo "render_bench.sh: $f is not built (cmake --build $build)" >&2; exit 1; }
done
[ -f "$amsynth" ] || { echo "render_bench.sh: $amsynth missing; install Debian's amsynth" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ -z "$midi" ]; then
  # Format 0, 480 ticks per quarter at 120 bpm: notes 48 52 55 60 64 67 71 74
  # at velocity 100 from the start, released after 9600 ticks (ten seconds).
  midi=$scratch/eight_held.mid
  described="eight notes held for ten seconds"
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x45' >"$midi"
  for note in 30 34 37 3c 40 43 47 4a; do printf "\\x00\\x90\\x$note\\x64" >>"$midi"; done
  printf '\xcb' >>"$midi"
  for note in 30 34 37 3c 40 43 47 4a; do printf "\\x00\\x80\\x$note\\x00" >>"$midi"; done
  printf '\x00\xff\x2f\x00' >>"$midi"
fi

# The kernels this processor runs (the plug-in would quietly take the best
# one below a kernel it cannot run).
kernels=(scalar sse2)
flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)
has() { [[ " $flags " == *" $1 "* ]]; }
if has avx2; then kernels+=(avx2); fi
if has avx2 && has avx512f && has avx512dq && has avx512bw && has avx512vl; then kernels+=(avx512); fi

# factor PLUGIN [ENVIRONMENT...] -- [OPTIONS...]: one render's real-time factor.
factor() {
  local plugin=$1
  shift
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  env "${environment[@]+"${environment[@]}"}" "$tool" --quiet --time --tail 0 --plugin "$plugin" \
    "$@" "$midi" "$scratch/out.wav" | sed -n 's/.*real-time factor \([0-9.]*\).*/\1/p'
}

declare -A best
for _ in $(seq "$runs"); do
  for kernel in "${kernels[@]}"; do
    f=$(factor "$corvane" CORVANE_KERNEL="$kernel" -- --program "$program")
    best[$kernel]=$(awk -v a="${best[$kernel]:-0}" -v b="$f" 'BEGIN { print (b > a ? b : a) }')
  done
  f=$(factor "$amsynth" --)
  best[amsynth]=$(awk -v a="${best[amsynth]:-0}" -v b="$f" 'BEGIN { print (b > a ? b : a) }')
done

echo "MIDI file: ${described:-$midi}; Corvane plays \"$program\" (best of $runs runs each)"
printf '%-16s %18s %14s %14s\n' plug-in "real-time factor" "vs scalar" "vs amsynth"
for kernel in "${kernels[@]}"; do
  awk -v k="Corvane $kernel" -v f="${best[$kernel]}" -v s="${best[scalar]}" -v a="${best[amsynth]}" \
    'BEGIN { printf "%-16s %18.1f %13.2fx %13.2fx\n", k, f, f / s, f / a }'
done
awk -v f="${best[amsynth]}" -v s="${best[scalar]}" \
  'BEGIN { printf "%-16s %18.1f %13.2fx %13.2fx\n", "amsynth", f, f / s, 1 }'
