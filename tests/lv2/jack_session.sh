# jack_session.sh: sourced by the scripts that run the LV2 plug-in in jalv.
# A scratch folder ($work), a JACK server of its own on the dummy driver, the
# bundle alone on the LV2 path, and a cleanup that stops only the processes
# started here, by their ids, and removes what JACK and the run left behind.
#
#   need_programs PROGRAM...      exits 77 (skipped) naming the missing one
#   start_session                 $work and the server
#   offer_bundle BUNDLE link|copy  the bundle (or a copy of it, which a run may
#                                 write beside) alone on the LV2 path, with
#                                 the specifications; its path in $offered
#   add_client PID                stopped at the end, before the server
#   wait_for TENTHS WHAT COMMAND  polls COMMAND every tenth of a second;
#                                 fails naming WHAT when it never succeeds
#   fail MESSAGE                  prints the message and the logs, exits 1
#   play_notes PORT               two notes in a loop of half a second from
#                                 jack_midiseq into the MIDI input PORT
#   record SECONDS FILE PORT...   jack_capture of PORTs, then checks the file
#                                 with corvane-render ($tool): sound, finite

need_programs() {
  for program in "$@"; do
    if ! command -v "$program" >/dev/null; then
      echo "SKIP: $program not found; install Debian's jackd2, jalv, jack-capture, xvfb," \
        "xdotool, x11-utils and imagemagick"
      exit 77
    fi
  done
}

work=""
clients=""
server=""
registry=/dev/shm/jack-shm-registry
[ -e $registry ] && had_registry=1 || had_registry=0

# Asks a process to stop as Ctrl-C does; one that has not gone within a few
# seconds (jalv waits in a modal dialog when a step failed) is killed.
stop_process() {
  kill -INT "$1" 2>/dev/null || return 0
  tries=0
  while kill -0 "$1" 2>/dev/null && [ $tries -lt 50 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

cleanup() {
  # The clients first, newest first, then the server.
  exec 3>&- 2>/dev/null
  for pid in $clients; do stop_process "$pid"; done
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  # What JACK leaves in shared memory for this server's clients, and the
  # registry when this run made it and no other server (another run's) still
  # uses it: its sockets lie beside it.
  rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
  others=0
  for socket in /dev/shm/jack_*; do [ -S "$socket" ] && others=1; done
  [ $had_registry = 0 ] && [ $others = 0 ] && rm -f $registry
  [ -n "$work" ] && rm -rf "$work"
}

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log"
    tail -20 "$log"
  done
  exit 1
}

add_client() { clients="$1 $clients"; }

wait_for() {
  limit=$1 what=$2
  shift 2
  tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -gt "$limit" ] && fail "$what"
    sleep 0.1
  done
}

start_session() {
  work=$(mktemp -d)
  trap cleanup EXIT
  trap 'exit 1' HUP INT TERM
  # A server name of its own, so that runs beside each other and a user's
  # JACK never meet. The clients too need names no other run uses at the same
  # time: JACK makes a client's socket from its name and the user alone, so two
  # clients of one name opening on two servers at once take each other's.
  # (jack_capture, jack_lsp and jack_connect cannot be named; ctest runs the
  # scripts one at a time, and the last two are only ever polled.)
  JACK_DEFAULT_SERVER=corvane-$(basename "$0" .sh)-$$
  export JACK_DEFAULT_SERVER
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 256 \
    >"$work/jackd.log" 2>&1 &
  server=$!
  jack_wait -n "wait-$$" -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"
}

offer_bundle() {
  mkdir -p "$work/lv2"
  offered=$work/lv2/$(basename "$1")
  if [ "$2" = copy ]; then
    cp -R "$1" "$offered" || fail "$1 could not be copied"
  else
    ln -s "$(cd "$1" && pwd)" "$offered"
  fi
  LV2_PATH=$work/lv2:/usr/lib/lv2
  export LV2_PATH
}

play_notes() {
  # Two notes a quarter of a second apart.
  jack_midiseq "seq-$$" 22050 0 60 11025 11025 64 11025 >"$work/midiseq.log" 2>&1 &
  add_client $!
  wait_for 100 "the sequencer could not be connected to $1" jack_connect "seq-$$:out" "$1"
}

record() {
  seconds=$1 file=$2
  shift 2
  ports=""
  for port in "$@"; do ports="$ports -p $port"; done
  # shellcheck disable=SC2086 # one -p option and port name per word
  jack_capture -d "$seconds" -dc -ns $ports "$file" >"$work/capture.log" 2>&1 ||
    fail "jack_capture failed"
  stats=$("$tool" --stats "$file" 2>&1) || fail "the capture cannot be read: $stats"
  printf '%s\n' "$stats"
  printf '%s\n' "$stats" | grep -q "^silent: no" || fail "the capture is silent"
  printf '%s\n' "$stats" | grep -q "^all finite: yes" ||
    fail "the capture holds a non-finite sample"
}
