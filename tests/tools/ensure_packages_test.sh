#!/usr/bin/env bash
# tools/ensure-packages.sh against stand-ins for dpkg-query, id, sudo and
# apt-get that record what they are asked: it installs exactly what is
# missing, as root or through sudo, and names the packages when it cannot.
#   ensure_packages_test.sh PATH/TO/ensure-packages.sh
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

stub() {  # stub NAME BODY
  printf '#!/bin/bash\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

# run NAME UID HAS_SUDO APT_EXIT "MISSING PACKAGES" -> sets code, log, err
run() {
  rm -rf "$work/bin" && mkdir -p "$work/bin" && : >"$work/log"
  ln -s "$(command -v env)" "$work/bin/env"
  stub dpkg-query 'for m in $MISSING; do [ "${!#}" = "$m" ] && exit 1; done; printf "ii "'
  stub id '[ "$1" = -u ] && echo "$FAKE_UID"'
  stub apt-get 'echo "apt-get $* [frontend=${DEBIAN_FRONTEND:-}]" >>"$LOG"; exit "$APT_EXIT"'
  [ "$3" = yes ] && stub sudo 'echo "sudo $1" >>"$LOG"; exec "$@"'
  err=$(PATH=$work/bin FAKE_UID=$2 APT_EXIT=$4 MISSING=$5 LOG=$work/log \
    "$BASH" "$script" tests 2>&1 >/dev/null)
  code=$?
  log=$(cat "$work/log")
}

expect() {  # expect WHAT CONDITION...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what"
    echo "  exit $code; log: $log; stderr: $err"
    failures=$((failures + 1))
  fi
}
has() { [[ $1 == *"$2"* ]]; }
lacks() { [[ $1 != *"$2"* ]]; }

run "all there" 1000 yes 0 ""
expect "nothing missing: no apt-get" [ "$code" = 0 -a -z "$log" ]

run "root" 0 yes 0 "wine64 ardour"
expect "root updates" has "$log" "apt-get update -qq [frontend=noninteractive]"
expect "root installs exactly the missing" has "$log" "apt-get install -y -qq wine64 ardour"
expect "root succeeds" [ "$code" = 0 ]
expect "root needs no sudo" lacks "$log" sudo

run "user with sudo" 1000 yes 0 "valgrind"
expect "sudo runs apt-get" has "$log" "sudo env"
expect "sudo installs the missing" has "$log" "apt-get install -y -qq valgrind [frontend=noninteractive]"
expect "sudo run succeeds" [ "$code" = 0 ]

run "user without sudo" 1000 no 0 "wine64 amsynth"
expect "no sudo fails" [ "$code" = 1 -a -z "$log" ]
expect "no sudo names the packages" has "$err" "missing: wine64 amsynth"
expect "no sudo says how" has "$err" "apt-get install wine64 amsynth"

run "apt-get fails" 0 yes 100 "ardour"
expect "failed install fails" [ "$code" = 1 ]
expect "failed install names the packages" has "$err" "could not install: ardour"

rm "$work/bin/dpkg-query"
err=$(PATH=$work/bin "$BASH" "$script" build 2>&1 >/dev/null)
code=$?
expect "not Debian: goes on" [ "$code" = 0 ]
expect "not Debian: names the packages" has "$err" "cmake ninja-build g++"

err=$("$BASH" "$script" nonsense 2>&1)
code=$?
expect "unknown set is a usage error" [ "$code" = 2 ]

[ "$failures" = 0 ] && echo "ensure-packages: all cases pass"
[ "$failures" = 0 ]
