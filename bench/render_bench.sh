#!/usr/bin/env bash
# Plays held notes through Corvane (once with each sound kernel this
# processor runs, CORVANE_KERNEL, and once as it chooses for itself), through
# amsynth and ZynAddSubFX, and through another build of Corvane when one is
# given, all with corvane-render, and prints each one's real-time factor
# (seconds of audio rendered per second of plug-in processing, best of
# several runs; the runs of all of them take turns, so that a busy machine
# slows them alike) and the ratios. The tail is left out so everything
# renders exactly the music's length: N notes of a chord held for some
# seconds (30 by default), or the given MIDI file.
#
#   bench/render_bench.sh [--build DIR] [--runs N] [--program NAME] [--seconds S]
#                         [--voices "1 8"] [--rates "44100"] [--blocks "256"]
#                         [--matrix] [--baseline OTHER/Corvane.so] [--midi FILE]
#
# --matrix measures what the README's table shows: 1, 2, 4 and 8 voices at
# 256-frame blocks and 44.1 kHz; 16, 64, 256 and 1024-frame blocks with eight
# voices; 44.1, 96 and 192 kHz with eight voices. --baseline adds that build
# of Corvane (as it chooses its kernel) beside this one, for old-against-new
# ratios from one run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/native
runs=3
seconds=30
midi=
program="Alto Sax"
voicesList="1 8"
ratesList="44100"
blocksList="256"
matrix=0
baseline=
amsynth=/usr/lib/vst/amsynth_vst.so
zyn=/usr/lib/vst/ZynAddSubFX.so

while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --midi) midi=$(realpath -m "$2"); shift 2 ;;
    --program) program=$2; shift 2 ;;
    --voices) voicesList=$2; shift 2 ;;
    --rates) ratesList=$2; shift 2 ;;
    --blocks) blocksList=$2; shift 2 ;;
    --matrix) matrix=1; shift ;;
    --baseline) baseline=$(realpath -m "$2"); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    -h | --help) sed -n '2,22s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "render_bench.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

tool=$build/corvane-render/corvane-render
corvane=$build/Corvane.so
for f in "$tool" "$corvane" ${baseline:+"$baseline"}; do
  [ -f "$f" ] || { echo "render_bench.sh: $f is not built (cmake --build $build)" >&2; exit 1; }
done
for f in "$amsynth" "$zyn"; do
  [ -f "$f" ] || { echo "render_bench.sh: $f missing (tools/ensure-packages.sh bench installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The variable-length quantity of a MIDI delta time, as printf escapes.
vlq() {
  local value=$1 bytes
  bytes=$(printf '\\x%02x' $((value & 0x7f)))
  value=$((value >> 7))
  while [ "$value" -gt 0 ]; do
    bytes=$(printf '\\x%02x' $(((value & 0x7f) | 0x80)))$bytes
    value=$((value >> 7))
  done
  printf '%s' "$bytes"
}

# heldChord N FILE: format 0, 480 ticks per quarter at 120 bpm (960 ticks a
# second); the first N of notes 48 52 55 60 64 67 71 74 at velocity 100 from
# the start, released after the seconds asked for.
heldChord() {
  local n=$1 file=$2 notes=(30 34 37 3c 40 43 47 4a) k delta
  delta=$(vlq $((seconds * 960)))
  local deltaBytes=$(((${#delta}) / 4))
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00' >"$file"
  printf "\\x$(printf %02x $((8 * n + 3 + deltaBytes)))" >>"$file"
  for ((k = 0; k < n; k++)); do printf "\\x00\\x90\\x${notes[k]}\\x64" >>"$file"; done
  printf "$delta" >>"$file"
  printf "\\x80\\x${notes[0]}\\x00" >>"$file"
  for ((k = 1; k < n; k++)); do printf "\\x00\\x80\\x${notes[k]}\\x00" >>"$file"; done
  printf '\x00\xff\x2f\x00' >>"$file"
}

# The kernels this processor runs (the plug-in would quietly take the best
# one below a kernel it cannot run).
kernels=(scalar sse2)
flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)
has() { [[ " $flags " == *" $1 "* ]]; }
if has avx2; then kernels+=(avx2-gathers avx2-loads); fi
if has avx2 && has avx512f && has avx512dq && has avx512bw && has avx512vl; then
  kernels+=(avx512-gathers avx512-loads)
fi

# The settings to measure: voices rate block, one line each.
settings=()
if [ "$matrix" = 1 ]; then
  for v in 1 2 4 8; do settings+=("$v 44100 256"); done
  for b in 16 64 1024; do settings+=("8 44100 $b"); done
  for r in 96000 192000; do settings+=("8 $r 256"); done
else
  for v in $voicesList; do
    for r in $ratesList; do
      for b in $blocksList; do settings+=("$v $r $b"); done
    done
  done
fi

# factor PLUGIN MIDI RATE BLOCK [ENVIRONMENT...] -- [OPTIONS...]: one render's real-time factor.
factor() {
  local plugin=$1 file=$2 rate=$3 block=$4
  shift 4
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  env "${environment[@]+"${environment[@]}"}" "$tool" --quiet --time --tail 0 --plugin "$plugin" \
    --rate "$rate" --block "$block" "$@" "$file" "$scratch/out.wav" 2>/dev/null |
    sed -n 's/.*real-time factor \([0-9.]*\).*/\1/p'
}
better() { awk -v a="${1:-0}" -v b="$2" 'BEGIN { print (b > a ? b : a) }'; }

declare -A best
contestants=()
for kernel in "${kernels[@]}"; do contestants+=("Corvane $kernel"); done
contestants+=("Corvane")
[ -n "$baseline" ] && contestants+=("baseline")
contestants+=(amsynth ZynAddSubFX)

for setting in "${settings[@]}"; do
  read -r voices rate block <<<"$setting"
  file=$midi
  if [ -z "$file" ]; then
    file=$scratch/held_$voices.mid
    [ -f "$file" ] || heldChord "$voices" "$file"
  fi
  for _ in $(seq "$runs"); do
    for kernel in "${kernels[@]}"; do
      k="Corvane $kernel|$setting"
      best[$k]=$(better "${best[$k]:-}" "$(factor "$corvane" "$file" "$rate" "$block" \
        CORVANE_KERNEL="$kernel" -- --program "$program")")
    done
    k="Corvane|$setting"
    best[$k]=$(better "${best[$k]:-}" "$(factor "$corvane" "$file" "$rate" "$block" -- \
      --program "$program")")
    if [ -n "$baseline" ]; then
      k="baseline|$setting"
      best[$k]=$(better "${best[$k]:-}" "$(factor "$baseline" "$file" "$rate" "$block" -- \
        --program "$program")")
    fi
    k="amsynth|$setting"
    best[$k]=$(better "${best[$k]:-}" "$(factor "$amsynth" "$file" "$rate" "$block" --)")
    k="ZynAddSubFX|$setting"
    best[$k]=$(better "${best[$k]:-}" "$(factor "$zyn" "$file" "$rate" "$block" --)")
  done
done

echo "MIDI: ${midi:-the first N notes of a chord held for $seconds seconds}; Corvane plays \"$program\";"
echo "best of $runs interleaved runs each; ${baseline:+baseline: $baseline; }$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
printf '%-22s %6s %7s %6s %10s %10s %10s\n' plug-in voices rate block "rt factor" "vs amsynth" \
  "${baseline:+vs baseline}"
for setting in "${settings[@]}"; do
  read -r voices rate block <<<"$setting"
  for c in "${contestants[@]}"; do
    awk -v c="$c" -v v="$voices" -v r="$rate" -v b="$block" -v f="${best[$c|$setting]}" \
      -v a="${best[amsynth|$setting]}" -v o="${best[baseline|$setting]:-}" \
      'BEGIN { printf "%-22s %6d %7d %6d %10.1f %9.2fx", c, v, r, b, f, f / a;
               if (o != "") printf " %9.2fx", f / o; printf "\n" }'
  done
done
