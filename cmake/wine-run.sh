#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...]
# Runs a Windows program under Wine without an X server: the null graphics driver
# still creates and paints windows off screen. The prefix lives in the build tree.
# With CORVANE_WINE_DPI=N the prefix's display has N dots per inch (the setting
# belongs to the prefix, so such a run needs a prefix of its own).
set -e
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
shift
# Wine keeps its server's folder under TMPDIR, where nothing removes it: beside
# the prefix it stays in the build tree, one per prefix, and every run of the
# prefix finds the same server.
export TMPDIR="$WINEPREFIX.tmp"
mkdir -p "$TMPDIR"
unset DISPLAY
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/.corvane-ready" ]; then
  mkdir -p "$WINEPREFIX"
  # Several tests may start at once; the first one sets the prefix up.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.corvane-ready" ]; then
      "$wine" regedit /S "$here/wine-headless.reg" >/dev/null 2>&1 || true
      if [ -n "${CORVANE_WINE_DPI:-}" ]; then
        printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' \
          "$CORVANE_WINE_DPI" >"$WINEPREFIX/dpi.reg"
        "$wine" regedit /S "$WINEPREFIX/dpi.reg" >/dev/null 2>&1 || true
      fi
      /usr/lib/wine/wineserver -w || true
      touch "$WINEPREFIX/.corvane-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
