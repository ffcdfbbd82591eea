#!/bin/sh
# install_test.sh BUILD_FOLDER
# cmake --install into a scratch prefix puts the VST 2.4 library in lib/vst,
# the LV2 bundle in lib/lv2, the CLAP plug-in in lib/clap and corvane-render
# in bin, and the installed tool
# plays from there: it finds the VST 2.4 library itself, and the LV2 bundle
# through the LV2 path a host searches.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

if ! cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1; then
  cat "$prefix/install.log"
  fail "cmake --install failed"
  exit 1
fi
for file in lib/vst/Corvane.so lib/clap/Corvane.clap bin/corvane-render \
  lib/lv2/Corvane.lv2/manifest.ttl \
  lib/lv2/Corvane.lv2/corvane.ttl lib/lv2/Corvane.lv2/presets.ttl \
  lib/lv2/Corvane.lv2/corvane.so; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
tool=$prefix/bin/corvane-render
# Run from elsewhere, so that only the installed files can be found.
cd "$prefix" || exit 1
out=$("$tool" --info 2>&1) || fail "the installed tool did not find lib/vst/Corvane.so: $out"
printf '%s\n' "$out" | grep -q "^file: $prefix/lib/vst/Corvane.so$" ||
  fail "the installed tool played another Corvane: $out"
out=$(LV2_PATH=$prefix/lib/lv2:/usr/lib/lv2 "$tool" --lv2 urn:corvane:instrument --info 2>&1) ||
  fail "the installed LV2 bundle is not found on the LV2 path: $out"
printf '%s\n' "$out" | grep -q "^binary: file://$prefix/lib/lv2/Corvane.lv2/corvane.so$" ||
  fail "the installed tool played another LV2 Corvane: $out"
out=$("$tool" --plugin "$prefix/lib/clap/Corvane.clap" --info 2>&1) ||
  fail "the installed CLAP plug-in does not load: $out"
printf '%s\n' "$out" | grep -q "^id: org.quv.corvane$" || fail "lib/clap holds no Corvane: $out"
[ $status -eq 0 ] && echo "PASS: installed into lib/vst, lib/lv2, lib/clap and bin"
exit $status
