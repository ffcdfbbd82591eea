#!/bin/sh
# jalv_ui.sh URI UI BUNDLE TOOL VST
# The LV2 plug-in URI with its X11 UI (the UI's URI) in jalv.gtk3, a real LV2
# host that embeds X11 UIs through suil, on an Xvfb display and a JACK server
# of the script's own, driven with XTest through xdotool. A copy of BUNDLE is
# played, so that the debug.txt beside its library is the script's alone.
#
#   - the UI appears in jalv's window at the panel's size, 364 x 104 at
#     Xft.dpi 96 (and 728 x 208 in a second run at 192);
#   - a knob dragged half its travel down moves that parameter's port: jalv's
#     saved state holds the new value, and the plug-in's own bank in it says
#     the same;
#   - a click on the title sends the reload request to the plug-in, whose
#     worker (jalv's) loads debug.txt: here another program's sound, written
#     by TOOL (corvane-render) from the VST 2.4 build (VST), so the bank jalv
#     saves afterwards holds that program's parameters;
#   - the plug-in plays notes afterwards: sound, and every sample finite.
#
# jalv keeps its state in a folder it saves from its File menu (Ctrl+S): that
# is where the port values are read, as jalv holds them. Exits 77 (skipped)
# when a program it needs is missing.
set -u
uri=$1 ui_uri=$2 bundle=$3 tool=$4 vst=$5
. "$(dirname "$0")/jack_session.sh"
need_programs Xvfb xdotool xwininfo xprop import stdbuf base64 jackd jack_wait jalv.gtk3 \
  jack_midiseq jack_connect jack_capture
start_session
offer_bundle "$bundle" copy

# GTK and GLib kept to the scratch folder: no settings or recent files of the
# user's, no session bus (so no daemons are started), no accessibility bridge.
HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/runtime
export HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory
GIO_USE_VFS=local
export DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE GTK_A11Y GSETTINGS_BACKEND GIO_USE_VFS

# Xvfb on a free display; it writes the number once it takes clients. It is
# stopped last, after jalv.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
add_client $!
wait_for 100 "Xvfb did not start" test -s "$work/display"
DISPLAY=:$(cat "$work/display")
export DISPLAY
# The density the panel reads when it opens, in the server's resources as
# xrdb puts it there.
xft_dpi() { xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $1"; }

# The parameter the drag moves: the first knob, Window (0 to 100 %), which the
# VST 2.4 build reports as parameter 0. Program 0 is where jalv starts.
info_parameters() { "$tool" --plugin "$vst" "$@" --info | grep '^parameter [0-9]'; }
window_of() { sed -n 's/^parameter 0: .* display "\(-*[0-9]*\)"$/\1/p'; }
start=$(info_parameters --program 0 | window_of)
[ -n "$start" ] || fail "corvane-render gave no Window value for program 0"
# The panel's knobs take 200 pixels for their whole range.
dragged=$((start - 50))

# The sound-design file the title click loads: program 12's sound, whose
# parameters differ from program 0's and from the dragged value.
"$tool" --plugin "$vst" --program 12 --export-sound-design "$offered/debug.txt" ||
  fail "corvane-render could not write debug.txt"
reloaded=$(info_parameters --program 12)

client=corvane-ui-$$
# jalv.gtk3 with our UI named, its messages between plug-in and UI dumped
# (line by line, so that they can be waited for).
run_jalv() {
  # From the scratch folder, where its file dialog opens.
  (cd "$work" && exec stdbuf -oL jalv.gtk3 -d -U "$ui_uri" --jack-name "$client" -x "$uri") \
    >"$work/$1.log" 2>&1 &
  jalv=$!
  add_client $jalv
}

# The UI's window: the deepest window in jalv's, which suil's wrapper holds.
# Its id in $panel, its size in $size once it is viewable.
top_window() {
  top=$(xdotool search --all --pid "$jalv" --name "^Corvane\$" | head -1) && [ -n "$top" ]
}
find_panel() {
  xwininfo -tree -id "$top" | awk '
    /^ +0x[0-9a-f]+ / {
      depth = match($0, /[^ ]/)
      if (depth > best) { best = depth; id = $1; size = $0 }
    }
    END {
      if (!id) exit 1
      sub(/\+.*/, "", size); sub(/.* /, "", size)
      print id, size
    }' >"$work/panel" || return 1
  read -r panel size <"$work/panel"
  xwininfo -id "$panel" | grep -q "Map State: IsViewable"
}
open_ui() {
  run_jalv "$1"
  wait_for 150 "jalv.gtk3 opened no window" top_window
  wait_for 100 "jalv.gtk3 showed no UI of the plug-in in its window" find_panel
  [ "$size" = "$2" ] || fail "the UI is $size in jalv.gtk3, not $2"
  echo "the UI appeared in jalv.gtk3 at $size"
}

# jalv's state saved from its File menu into the folder $work/$1 (made by
# jalv): Ctrl+S in its window, the name typed into GTK's file dialog, Return.
# The dialog takes Return only while its Save button is sensitive, and it
# sets that 150 ms after the name last changed (from a timer of its own), so
# the button's look is what is waited for: dimmed once the dialog has read its
# empty name, dark once it has read the typed one. The dialog goes when jalv
# has written the state.
dialog() { dlg=$(xdotool search --onlyvisible --name '^Save State$' | head -1) && [ -n "$dlg" ]; }
no_dialog() { ! dialog; }
# The darkest pixel of the Save button's label, the right-most button in the
# dialog's bottom corner, as 0 to 255.
save_label() {
  eval "$(xdotool getwindowgeometry --shell "$dlg")"
  import -window "$dlg" -crop "80x30+$((WIDTH - 90))+$((HEIGHT - 40))" +repage \
    -format '%[fx:int(255 * minima)]' info:
}
save_dimmed() { [ "$(save_label)" -gt 96 ]; }
save_dark() { [ "$(save_label)" -lt 96 ]; }
save_state() {
  xdotool windowfocus --sync "$top" key ctrl+s
  wait_for 100 "jalv.gtk3 showed no Save State dialog" dialog
  wait_for 100 "the Save State dialog did not dim its Save button for the empty name" \
    save_dimmed
  xdotool windowfocus --sync "$dlg" type --delay 2 "$1"
  wait_for 100 "the Save State dialog did not take the name $1" save_dark
  xdotool key Return
  wait_for 100 "the Save State dialog did not close" no_dialog
  [ -s "$work/$1/state.ttl" ] || fail "jalv saved no state into $work/$1"
}
# A port's value in a saved state, as jalv wrote it.
port_value() {
  awk -v symbol="\"$2\"" '
    $1 == "lv2:symbol" { found = ($2 == symbol) }
    found && $1 == "pset:value" { print $2 + 0; exit }' "$1/state.ttl"
}
# The plug-in's bank in a saved state, as the VST 2.4 build reports its
# current program's parameters once it has loaded it.
bank_parameters() {
  awk '/#bank> """/ { on = 1; sub(/.*"""/, "") }
       on { if (sub(/""".*/, "")) { print; exit } print }' "$1/state.ttl" |
    base64 -d >"$1/bank.bin" || fail "the bank in $1/state.ttl is not base64"
  info_parameters --load-bank "$1/bank.bin"
}

xft_dpi 96
open_ui at96 364x104

# The first knob from its middle, 100 pixels down, with the button held.
xdotool mousemove --window "$panel" 32 52 mousedown 1 mousemove --window "$panel" 32 152 \
  mouseup 1
save_state dragged
heard=$(port_value "$work/dragged" window)
[ "$heard" = "$dragged" ] ||
  fail "after the drag jalv holds Window at ${heard:-nothing}, not $dragged"
played=$(bank_parameters "$work/dragged" | window_of)
[ "$played" = "$dragged" ] ||
  fail "after the drag the plug-in plays Window at ${played:-nothing}, not $dragged"
echo "the drag set Window from $start to $dragged, in jalv and in the plug-in"

# The title's release: the request reaches jalv (its dump shows it).
xdotool mousemove --window "$panel" 120 12 click 1
asked() { grep -q "urn:corvane:instrument#reloadSoundDesign" "$work/at96.log"; }
wait_for 50 "jalv did not hear the UI's reload request" asked
# Notes, recorded: a second of the plug-in's audio thread running after the
# request, whose worker meanwhile reads the file.
play_notes "$client:midi_in"
record 1 "$work/after-reload.wav" "$client:out_left" "$client:out_right"
save_state reloaded
now=$(bank_parameters "$work/reloaded")
[ "$now" = "$reloaded" ] || fail "after the reload the plug-in plays
$now
and not debug.txt's
$reloaded"
echo "the title click loaded debug.txt: the plug-in plays program 12's parameters"
stop_process "$jalv"

# At twice the density the panel is twice the size in the host.
xft_dpi 192
open_ui at192 728x208
echo "PASS: the UI works in jalv.gtk3"
