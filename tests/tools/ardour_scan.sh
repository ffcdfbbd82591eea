#!/bin/sh
# ardour_scan.sh PLUGIN.so CACHE_DIR
# Runs Ardour's VST 2 scanner on the plug-in, as Ardour does when it looks for
# plug-ins, and checks that it found an instrument. Exits 77 (skipped) when
# Ardour is not installed.
set -u
plugin=$1
cache=$2
scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ ! -x "$scanner" ]; then
  echo "SKIP: $scanner not found; install Debian's ardour package"
  exit 77
fi
rm -rf "$cache"
mkdir -p "$cache"
output=$(LD_LIBRARY_PATH=/usr/lib/ardour7 XDG_CACHE_HOME="$cache" "$scanner" -f -v "$plugin" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -ne 0 ]; then
  echo "FAIL: the scanner exited with $status"
  exit 1
fi
printf '%s\n' "$output" | grep -q 'Found Plugin:' || { echo "FAIL: no 'Found Plugin:' line"; exit 1; }
printf '%s\n' "$output" | grep -q '<VST2Info .*is_instrument="1"' ||
  { echo "FAIL: no VST2Info line with is_instrument=\"1\""; exit 1; }
echo "PASS: Ardour's scanner accepts $plugin as an instrument"
