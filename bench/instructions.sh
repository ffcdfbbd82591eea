#!/usr/bin/env bash
# Instructions per output sample of renderBlock, counted by callgrind (no
# timing noise), for every kernel this processor and valgrind run: eight held
# voices of "Alto Sax" (and one, two and four), the first half second after
# eight note-ons (22 blocks), the 116 ms after their note-offs (5 blocks),
# and idle.
#
#   bench/instructions.sh [--build DIR] [--blocks N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/native
blocks=20

while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --blocks) blocks=$2; shift 2 ;;
    -h | --help) sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "instructions.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
tool=$build/bench/corvane_instruction_count
[ -x "$tool" ] || { echo "instructions.sh: $tool is not built (cmake --build $build --target corvane_instruction_count)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind missing; install Debian's valgrind" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%-15s %-8s %s\n' kernel case instructions/sample
for scenario in held held1 held2 held4 attack release idle; do
  case $scenario in attack) count=22 ;; release) count=5 ;; *) count=$blocks ;; esac
  for kernel in scalar sse2 avx2-gathers avx2-loads avx512-gathers avx512-loads; do
    out=$scratch/$kernel-$scenario.out
    if ! valgrind --tool=callgrind --toggle-collect='*measuredRenders*' --callgrind-out-file="$out" \
      "$tool" "$kernel" "$scenario" "$count" >/dev/null 2>&1; then
      printf '%-15s %-8s %s\n' "$kernel" "$scenario" "not run (this processor or valgrind lacks it)"
      continue
    fi
    total=$(sed -n 's/^summary: //p; s/^totals: //p' "$out" | head -n 1)
    awk -v t="$total" -v n="$((count * 1024))" -v k="$kernel" -v s="$scenario" \
      'BEGIN { printf "%-15s %-8s %.0f\n", k, s, t / n }'
  done
done
