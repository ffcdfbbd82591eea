#!/bin/sh
# validate_bundle.sh BUNDLE_FOLDER
# The bundle's Turtle files read as Turtle (sordi) and hold to the LV2
# specifications (lv2_validate). lv2_validate reports a file it cannot read
# as an error but still exits 0, so both its status and its words count.
# Exits 77 (skipped) when the tools are not installed.
set -u
bundle=$1
for tool in sordi lv2_validate; do
  if ! command -v $tool >/dev/null; then
    echo "SKIP: $tool not found; install Debian's sordi and lv2-dev"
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
[ $status -eq 0 ] && echo "PASS: $bundle is valid LV2"
exit $status
