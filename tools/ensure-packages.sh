#!/usr/bin/env bash
# Installs the Debian packages a job needs when any are missing, so that the
# README's commands work on a fresh Debian 12 machine: with apt-get as root,
# through sudo otherwise; when neither can be done it names the packages and
# fails. Nothing is installed, and no network is needed, when all are there.
#
#   tools/ensure-packages.sh build|tests|bench|report|voicing
#
#   build   what building the native plug-in and corvane-render needs
#   tests   everything tools/run-all-tests.sh builds and runs
#   bench   the test set and what bench/ compares against (ZynAddSubFX)
#   report  what tools/program-report needs (the build set, numpy, matplotlib,
#           Pillow)
#   voicing what tools/voicing needs (the report set, scipy, fluidsynth and
#           three General MIDI SoundFonts)
set -euo pipefail

build=(cmake ninja-build g++ libgtest-dev pkg-config liblilv-dev lv2-dev libx11-dev ccache)
tests=(
  "${build[@]}" build-essential clang libclang-rt-14-dev clang-format clang-tidy
  libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64 wine64 imagemagick fonts-dejavu-core libpng-dev xvfb libxtst-dev
  amsynth dpf-plugins-vst ardour ardour-lv2-plugins lilv-utils sordi jalv jackd2 jack-capture
  xdotool x11-utils
  python3 bsdutils util-linux valgrind
)
bench=("${tests[@]}" zynaddsubfx-vst)
report=("${build[@]}" python3 python3-numpy python3-matplotlib python3-pil)
voicing=("${report[@]}" python3-scipy fluidsynth fluid-soundfont-gm
  musescore-general-soundfont-lossless timgm6mb-soundfont)

case ${1:-} in
  build) wanted=("${build[@]}") ;;
  tests) wanted=("${tests[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  report) wanted=("${report[@]}") ;;
  voicing) wanted=("${voicing[@]}") ;;
  -h | --help)
    sed -n '2,15s/^# \{0,1\}//p' "$0"
    exit 0 ;;
  *)
    echo "ensure-packages.sh: name a set: build, tests, bench, report or voicing (see --help)" >&2
    exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "ensure-packages.sh: not a Debian system (no dpkg-query); make sure these are" \
    "installed: ${wanted[*]}" >&2
  exit 0
fi

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [ "${status:0:2}" = ii ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo clears the environment, so the frontend goes through env.
if [ "$(id -u)" = 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
  how="as root"
elif command -v sudo >/dev/null; then
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
  how="through sudo"
else
  echo "ensure-packages.sh: these Debian packages are missing: ${missing[*]}" >&2
  echo "  install them as root with: apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing the missing Debian packages $how: ${missing[*]}" >&2
if ! "${as_root[@]}" apt-get update -qq ||
  ! "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null; then
  echo "ensure-packages.sh: could not install: ${missing[*]}" >&2
  echo "  install them as root with: apt-get install ${missing[*]}" >&2
  exit 1
fi
