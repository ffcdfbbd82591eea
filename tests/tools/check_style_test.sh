#!/usr/bin/env bash
# tools/check-style.sh --changed in a small repository of its own: clang-tidy
# reports what a change brings on the lines it touches, in tracked and new
# files, and nothing from the lines it left alone; the format check takes new
# files too; a base that names nothing is a usage error.
#   check_style_test.sh PATH/TO/REPOSITORY
set -uo pipefail
source_tree=$1
for tool in clang-format clang-tidy clang-tidy-diff git; do
  command -v "$tool" >/dev/null || { echo "check-style test: $tool is missing"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

repo=$work/repo
mkdir -p "$repo/tools" "$repo/build/native" "$repo/src"
cp "$source_tree/tools/check-style.sh" "$repo/tools/"
cp "$source_tree/.clang-format" "$source_tree/.clang-tidy" "$repo/"
# The house already has a name clang-tidy rejects on a line no change touches.
printf '%s\n' 'namespace corvane {' '' 'int Old_Name(int a) { return a; }' '' \
  'int kept(int b) { return b; }' '' '}  // namespace corvane' >"$repo/src/old.cpp"
printf '%s\n' '[' "{\"directory\": \"$repo\", \"file\": \"$repo/src/old.cpp\"," \
  " \"command\": \"c++ -std=c++20 -c $repo/src/old.cpp\"}," \
  "{\"directory\": \"$repo\", \"file\": \"$repo/src/new.cpp\"," \
  " \"command\": \"c++ -std=c++20 -c $repo/src/new.cpp\"}" ']' \
  >"$repo/build/native/compile_commands.json"
printf 'build/\n' >"$repo/.gitignore"
git -C "$repo" init -q -b main
git -C "$repo" -c user.name=t -c user.email=t@t add -A
git -C "$repo" -c user.name=t -c user.email=t@t commit -q -m base
git -C "$repo" checkout -q -b change

run() {  # run ARGS... -> sets code, out
  out=$(cd "$repo" && bash tools/check-style.sh "$@" 2>&1)
  code=$?
}
expect() {  # expect WHAT CONDITION...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what"
    echo "  exit $code; output: $out"
    failures=$((failures + 1))
  fi
}
has() { [[ $1 == *"$2"* ]]; }
lacks() { [[ $1 != *"$2"* ]]; }

run --changed main
expect "no change: clean" [ "$code" = 0 ]
expect "no change: the old name stays unreported" lacks "$out" Old_Name

# A change beside the old name, committed on the branch.
sed -i 's/int kept(int b) { return b; }/int Fresh_Name(int b) { return b; }/' "$repo/src/old.cpp"
git -C "$repo" -c user.name=t -c user.email=t@t commit -qam change
run --changed main
expect "changed line: found" has "$out" "src/old.cpp:5:5: error: invalid case style for function 'Fresh_Name'"
expect "changed line: fails" [ "$code" = 1 ]
expect "unchanged line: not reported" lacks "$out" Old_Name

# A new file git does not know yet, badly laid out as well.
printf '%s\n' 'namespace corvane {' 'int New_Name(int c) {return c;}' '}' >"$repo/src/new.cpp"
run --changed main
expect "new file: its finding" has "$out" "src/new.cpp:2:5: error: invalid case style for function 'New_Name'"
expect "new file: its layout" has "$out" "  src/new.cpp"

run --changed no-such-branch
expect "unknown base: usage error" [ "$code" = 2 ]

[ "$failures" = 0 ] && echo "check-style --changed: all cases pass"
[ "$failures" = 0 ]
