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
for program in jackd jack_wait jalv jack_midiseq jack_connect jack_lsp jack_capture; do
  if ! command -v $program >/dev/null; then
    echo "SKIP: $program not found; install Debian's jackd2, jalv and jack-capture"
    exit 77
  fi
done
work=$(mktemp -d)
registry=/dev/shm/jack-shm-registry
[ -e $registry ] && had_registry=1 || had_registry=0
clients="" server=""
cleanup() {
  # Only the processes started here, by their ids: the clients first, asked
  # as Ctrl-C asks, then the server.
  exec 3>&- 2>/dev/null
  for pid in $clients; do kill -INT "$pid" 2>/dev/null; done
  for pid in $clients; do wait "$pid" 2>/dev/null; done
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  # What JACK leaves in shared memory for this server's clients, and the
  # registry when this run made it.
  rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
  [ $had_registry = 0 ] && rm -f $registry
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; tail -20 "$log"; done
  exit 1
}
# A server name of its own, so that runs beside each other and a user's JACK
# never meet.
JACK_DEFAULT_SERVER=corvane-smoke-$$
export JACK_DEFAULT_SERVER
# The bundle alone on the LV2 path, beside the specifications.
mkdir "$work/lv2"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/$(basename "$bundle")"
LV2_PATH=$work/lv2:/usr/lib/lv2
export LV2_PATH
client=corvane-smoke

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 256 >"$work/jackd.log" 2>&1 &
server=$!
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"
# jalv reads commands from its input until it closes; the fifo stays open.
mkfifo "$work/commands"
jalv -x -n "$client" "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
clients="$!"
exec 3>"$work/commands"
waited=0
until jack_lsp | grep -qx "$client:$left"; do
  waited=$((waited + 1))
  [ $waited -gt 100 ] && fail "jalv did not bring up $uri"
  sleep 0.1
done
# Two notes a quarter of a second apart in a loop of half a second.
jack_midiseq seq 22050 0 60 11025 11025 64 11025 >"$work/midiseq.log" 2>&1 &
clients="$clients $!"
waited=0
until jack_connect seq:out "$client:$midi_in" 2>/dev/null; do
  waited=$((waited + 1))
  [ $waited -gt 100 ] && fail "the sequencer could not be connected to $client:$midi_in"
  sleep 0.1
done
jack_capture -d 2 -dc -ns -p "$client:$left" -p "$client:$right" "$work/capture.wav" \
  >"$work/capture.log" 2>&1 || fail "jack_capture failed"
stats=$("$tool" --stats "$work/capture.wav" 2>&1) || fail "the capture cannot be read: $stats"
printf '%s\n' "$stats"
printf '%s\n' "$stats" | grep -q "^silent: no" || fail "the capture is silent"
printf '%s\n' "$stats" | grep -q "^all finite: yes" || fail "the capture holds a non-finite sample"
echo "PASS: jalv played $uri under JACK"
