#!/bin/sh
# validate_bundle.sh BUNDLE_FOLDER URI PRESETS [run|describe-only]
# The bundle's Turtle files read as Turtle (sordi) and hold to the LV2
# specifications (lv2_validate), and lv2info, found through the LV2 path,
# describes the plug-in URI with PRESETS presets, and lv2bench, a host that
# offers no options, runs it (unless describe-only: a sanitizer build's
# plug-in cannot be loaded by an uninstrumented host). lv2_validate reports a file
# it cannot read as an error but still exits 0, so both its status and its
# words count. Exits 77 (skipped) when the tools are not installed.
set -u
bundle=$(cd "$1" && pwd) uri=$2 presets=$3 run=${4:-run}
for tool in sordi lv2_validate lv2info lv2bench; do
  if ! command -v $tool >/dev/null; then
    echo "SKIP: $tool not found; install Debian's sordi, lv2-dev and lilv-utils"
    exit 77
  fi
done
files=$(ls "$bundle"/*.ttl 2>/dev/null)
if [ -z "$files" ]; then
  echo "FAIL: no .ttl files in $bundle"
  exit 1
fi
status=0
for file in $files; do
  if ! sordi "$file" >/dev/null; then
    echo "FAIL: $file is not Turtle that sordi reads"
    status=1
  fi
done
# shellcheck disable=SC2086
report=$(lv2_validate $files 2>&1)
result=$?
printf '%s\n' "$report"
if [ $result -ne 0 ] || printf '%s\n' "$report" | grep -qiE '^(error|warning)'; then
  echo "FAIL: lv2_validate found errors"
  status=1
fi
# lv2info as a user runs it: the bundle alone on the LV2 path, beside the
# specifications.
path=$(mktemp -d)
ln -s "$bundle" "$path/$(basename "$bundle")"
info=$(LV2_PATH=$path:/usr/lib/lv2 lv2info "$uri" 2>&1)
if [ "$run" = run ]; then
  bench=$(LV2_PATH=$path:/usr/lib/lv2 lv2bench -n 4096 "$uri" 2>&1)
  if [ $? -ne 0 ] || ! printf '%s\n' "$bench" | grep -q " $uri\$"; then
    printf '%s\n' "$bench"
    echo "FAIL: lv2bench did not run $uri"
    status=1
  fi
else
  echo "lv2bench not run: this build's plug-in carries a sanitizer runtime"
fi
rm -rf "$path"
listed=$(printf '%s\n' "$info" | awk '/^[[:space:]]*Presets:/ { on = 1; next } on && /^[[:space:]]*$/ { on = 0 } on { n++ } END { print n + 0 }')
if [ "$listed" != "$presets" ]; then
  printf '%s\n' "$info"
  echo "FAIL: lv2info lists $listed presets of $uri, not $presets"
  status=1
fi
ran=", lv2bench runs it"
[ "$run" = run ] || ran=""
[ $status -eq 0 ] && echo "PASS: $bundle is valid LV2, lv2info lists its $presets presets$ran"
exit $status
