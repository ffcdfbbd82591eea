#!/bin/sh
# jack_smoke.sh URI BUNDLE TOOL MIDI_IN LEFT RIGHT
# A real-time host plays the LV2 plug-in URI from BUNDLE:
# a JACK server of its own on the dummy driver, jalv running the plug-in,
# jack_midiseq looping notes into its MIDI_IN port, jack_capture recording its
# LEFT and RIGHT ports for two seconds. Passes when the capture holds sound
# and no non-finite sample (TOOL is corvane-render, which reads the file).
# Exits 77 (skipped) when a JACK tool is missing.
set -u
uri=$1 bundle=$2 tool=$3 midi_in=$4 left=$5 right=$6
. "$(dirname "$0")/jack_session.sh"
need_programs jackd jack_wait jalv jack_midiseq jack_connect jack_lsp jack_capture
start_session
offer_bundle "$bundle" link
client=corvane-smoke-$$

# jalv reads commands from its input until it closes; the fifo stays open.
mkfifo "$work/commands"
jalv -x -n "$client" "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
add_client $!
exec 3>"$work/commands"
has_port() { jack_lsp | grep -qx "$1"; }
wait_for 100 "jalv did not bring up $uri" has_port "$client:$left"
play_notes "$client:$midi_in"
record 2 "$work/capture.wav" "$client:$left" "$client:$right"
echo "PASS: jalv played $uri under JACK"
