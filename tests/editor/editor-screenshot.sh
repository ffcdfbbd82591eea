#!/bin/sh
# editor-screenshot.sh BUILD_DIR: runs the Windows test that paints the
# editor, then turns its BMP into docs/editor.png for the README.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: editor-screenshot.sh BUILD_DIR (a win64 build)}" && pwd)
"$here/../../cmake/wine-run.sh" "$build/wineprefix" "$build/tests/corvane_editor_tests.exe" \
  --gtest_filter=PluginDll.EditorPictureAt96DotsPerInchIsUnchanged
/usr/bin/convert "$build/editor.bmp" "$here/../../docs/editor.png"
