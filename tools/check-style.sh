#!/usr/bin/env bash
# Checks the house style: every tracked C++ file formatted as .clang-format
# says, and no finding of the checks in .clang-tidy (bugprone, performance,
# names, cognitive complexity) anywhere in the tree, Linux and Windows sources.
#
#   tools/check-style.sh            both checks
#   tools/check-style.sh --format   the layout only (a few seconds)
#   tools/check-style.sh --tidy     the checks only (about a minute on 8 cores)
#   tools/check-style.sh --fix      formats the files in place instead of checking
#
# The checks read the compile commands of build/native and build/win64 and
# configure those presets first when they have none. Exits 1 when a file is
# not formatted or a check finds something, 2 when a tool is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

format=1
tidy=1
fix=0
case "${1:-}" in
  "") ;;
  --format) tidy=0 ;;
  --tidy) format=0 ;;
  --fix) tidy=0; fix=1 ;;
  -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "check-style.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac

for tool in clang-format clang-tidy run-clang-tidy; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-style.sh: $tool is missing (Debian: clang-format, clang-tidy)" >&2
    exit 2
  fi
done

jobs=$(( $(nproc 2>/dev/null || echo 2) < 8 ? $(nproc 2>/dev/null || echo 2) : 8 ))
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
status=0

if [ "$fix" = 1 ]; then
  clang-format -i "${sources[@]}"
  echo "formatted ${#sources[@]} files"
  exit 0
fi

if [ "$format" = 1 ]; then
  unformatted=()
  for f in "${sources[@]}"; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then unformatted+=("$f"); fi
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    echo "not formatted as .clang-format says (tools/check-style.sh --fix formats them):"
    printf '  %s\n' "${unformatted[@]}"
    status=1
  else
    echo "format: all ${#sources[@]} files as .clang-format says"
  fi
fi

# Findings, one per place, from clang-tidy's output on stdin.
findings() {
  sed 's/\x1b\[[0-9;]*m//g' | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' |
    sed "s|^$PWD/||" | sort -u || true
}

compile_db() {
  local preset=$1
  if [ ! -f "build/$preset/compile_commands.json" ]; then
    cmake --preset "$preset" >/dev/null
  fi
}

if [ "$tidy" = 1 ]; then
  compile_db native
  mapfile -t native < <(git ls-files '*.cpp' | grep -v '_win32\.cpp$')
  # clang-tidy's own exit status only repeats what the findings say.
  report=$({ run-clang-tidy -quiet -p build/native -j "$jobs" "${native[@]/#/$PWD/}" 2>&1 || true; } |
    findings)

  # The Windows sources with the cross compiler's commands; clang needs the
  # MinGW C++ headers named, since it does not find GCC's on its own.
  mapfile -t windows < <(git ls-files '*_win32.cpp')
  if [ ${#windows[@]} -gt 0 ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    compile_db win64
    mapfile -t includes < <(echo | x86_64-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 |
      sed -n '/#include <...> search starts here/,/End of search list/p' | grep '^ /' |
      grep -v -e 'include-fixed$' -e '/include$' | sed 's/^ //')
    extra=(--extra-arg=--target=x86_64-w64-mingw32)
    for dir in "${includes[@]}" /usr/x86_64-w64-mingw32/include; do
      extra+=("--extra-arg=-isystem$dir")
    done
    report+=$'\n'$({ clang-tidy --quiet -p build/win64 "${extra[@]}" "${windows[@]}" 2>&1 || true; } |
      findings)
  else
    echo "tidy: the MinGW compiler is missing, so the Windows sources are not checked" >&2
    status=1
  fi
  report=$(printf '%s\n' "$report" | sed '/^$/d' | sort -u)
  if [ -n "$report" ]; then
    printf '%s\n' "$report"
    echo "tidy: $(printf '%s\n' "$report" | wc -l) findings (.clang-tidy says what is checked)"
    status=1
  else
    echo "tidy: no findings in ${#native[@]} Linux and ${#windows[@]} Windows sources"
  fi
fi
exit $status
