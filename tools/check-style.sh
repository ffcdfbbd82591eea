#!/usr/bin/env bash
# Checks the house style: every tracked C++ file formatted as .clang-format
# says, and no finding of the checks in .clang-tidy (bugprone, performance,
# names, cognitive complexity), Linux and Windows sources.
#
#   tools/check-style.sh                both checks, clang-tidy over the whole tree
#   tools/check-style.sh --format       the layout only (a few seconds)
#   tools/check-style.sh --tidy         the whole tree's clang-tidy only
#   tools/check-style.sh --changed [BASE]
#                                       the layout of every file, and clang-tidy on
#                                       the lines changed since BASE (default main;
#                                       its merge base with HEAD), new files included
#   tools/check-style.sh --fix          formats the files in place instead of checking
#
# The checks read the compile commands of build/native and build/win64 and
# configure those presets first when they have none. CORVANE_STYLE_JOBS sets
# how many files are checked at once (default: every processor). Exits 1 when
# a file is not formatted or a check finds something, 2 when a tool is missing
# or the arguments are wrong.
set -euo pipefail
cd "$(dirname "$0")/.."

format=1
tidy=whole
fix=0
base=
case "${1:-}" in
  "") ;;
  --format) tidy=none ;;
  --tidy) format=0 ;;
  --changed) tidy=changed; base=${2:-main} ;;
  --fix) tidy=none; fix=1 ;;
  -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "check-style.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac

needed=(clang-format)
case $tidy in
  whole) needed+=(clang-tidy run-clang-tidy) ;;
  changed) needed+=(clang-tidy clang-tidy-diff) ;;
esac
for tool in "${needed[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-style.sh: $tool is missing (Debian: clang-format, clang-tidy)" >&2
    exit 2
  fi
done

jobs=${CORVANE_STYLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The tracked files and the new ones git does not ignore, as they are now.
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
  sort -u | while read -r file; do [ -f "$file" ] && echo "$file"; done)
status=0

if [ "$fix" = 1 ]; then
  clang-format -i "${sources[@]}"
  echo "formatted ${#sources[@]} files"
  exit 0
fi

if [ "$format" = 1 ]; then
  # Many files to a process, several processes at once: one process per file
  # spent most of the check starting clang-format.
  mapfile -t unformatted < <(printf '%s\0' "${sources[@]}" |
    xargs -0 -n 16 -P "$jobs" clang-format --dry-run --Werror 2>&1 |
    sed -n 's/^\([^ :]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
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

# The Windows side: the sources named _win32 and the headers that bring in
# windows.h. They are checked with the cross compiler's commands.
is_windows_file() {
  [[ $1 == *_win32.cpp || $1 == *_win32.h ]] ||
    { [[ $1 == *.h ]] && grep -q '^#include <windows.h>' "$1" 2>/dev/null; }
}

# clang needs the MinGW C++ headers named, since it does not find GCC's on its own.
windows_args=()
windows_ready() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || return 1
  compile_db win64
  local includes dir
  mapfile -t includes < <(echo | x86_64-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/p' | grep '^ /' |
    grep -v -e 'include-fixed$' -e '/include$' | sed 's/^ //')
  windows_args=(-extra-arg=--target=x86_64-w64-mingw32)
  for dir in "${includes[@]}" /usr/x86_64-w64-mingw32/include; do
    windows_args+=("-extra-arg=-isystem$dir")
  done
}

no_mingw() {
  echo "tidy: the MinGW compiler is missing, so the Windows sources are not checked" >&2
  status=1
}

report=
# A test, benchmark or fuzz source built into several programs (the fuzz
# harness, the probes built once per rule they break) has a compile command for
# each, and clang-tidy would check it once per command: a sixth of the whole
# check went to such repeats. They are checked under their first command only;
# a product source keeps every command it has.
once_per_test_source() {  # once_per_test_source DB OUT
  python3 - "$1" "$2" <<'EOF'
import json, os, sys
seen, kept = set(), []
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if os.path.relpath(path).split(os.sep)[0] in ("tests", "bench", "fuzz"):
        if path in seen:
            continue
        seen.add(path)
    kept.append(entry)
json.dump(kept, open(sys.argv[2], "w"), indent=1)
EOF
}

if [ "$tidy" = whole ]; then
  compile_db native
  tidy_db=$(mktemp -d)
  trap 'rm -rf "$tidy_db"' EXIT
  once_per_test_source build/native/compile_commands.json "$tidy_db/compile_commands.json"
  mapfile -t native < <(git ls-files '*.cpp' | grep -v '_win32\.cpp$')
  # clang-tidy's own exit status only repeats what the findings say.
  report=$({ run-clang-tidy -quiet -p "$tidy_db" -j "$jobs" "${native[@]/#/$PWD/}" 2>&1 || true; } |
    findings)
  mapfile -t windows < <(git ls-files '*_win32.cpp')
  if [ ${#windows[@]} -gt 0 ]; then
    if windows_ready; then
      once_per_test_source build/win64/compile_commands.json "$tidy_db/compile_commands.json"
      report+=$'\n'$({ run-clang-tidy -quiet -p "$tidy_db" -j "$jobs" "${windows_args[@]}" \
        "${windows[@]/#/$PWD/}" 2>&1 || true; } | findings)
    else
      no_mingw
    fi
  fi
  checked="${#native[@]} Linux and ${#windows[@]} Windows sources"
elif [ "$tidy" = changed ]; then
  if ! fork=$(git merge-base "$base" HEAD 2>/dev/null); then
    echo "check-style.sh: no common history with $base (name a branch or commit)" >&2
    exit 2
  fi
  # What changed since the fork, committed or not, and the new files git does
  # not know yet, as one diff with no context.
  changes=$(
    git diff -U0 --no-color "$fork" -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h' | while read -r file; do
      git diff -U0 --no-color --no-index -- /dev/null "$file" || true
    done
  )
  mapfile -t changed < <(printf '%s\n' "$changes" | sed -n 's|^+++ b/||p' | sort -u)
  linux=() windows=()
  for file in "${changed[@]}"; do
    if is_windows_file "$file"; then windows+=("$file"); else linux+=("$file"); fi
  done
  # Only these files, and only their changed lines, are reported.
  pattern() { printf '%s\n' "$@" | sed 's/[.[\*^$()+?{|]/\\&/g' | paste -sd'|'; }
  if [ ${#linux[@]} -gt 0 ]; then
    compile_db native
    report=$(printf '%s\n' "$changes" | { clang-tidy-diff -p1 -quiet -j "$jobs" -path build/native \
      -regex "$(pattern "${linux[@]}")" 2>&1 || true; } | findings)
  fi
  if [ ${#windows[@]} -gt 0 ]; then
    if windows_ready; then
      report+=$'\n'$(printf '%s\n' "$changes" | { clang-tidy-diff -p1 -quiet -j "$jobs" \
        -path build/win64 "${windows_args[@]}" -regex "$(pattern "${windows[@]}")" 2>&1 ||
        true; } | findings)
    else
      no_mingw
    fi
  fi
  checked="the lines changed since $base in ${#linux[@]} Linux and ${#windows[@]} Windows files"
fi

if [ "$tidy" != none ]; then
  report=$(printf '%s\n' "$report" | sed '/^$/d' | sort -u)
  if [ -n "$report" ]; then
    printf '%s\n' "$report"
    echo "tidy: $(printf '%s\n' "$report" | wc -l) findings (.clang-tidy says what is checked)"
    status=1
  else
    echo "tidy: no findings in $checked"
  fi
fi
exit $status
