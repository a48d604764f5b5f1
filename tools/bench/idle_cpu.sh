#!/bin/bash
# idle_cpu.sh PATH/TO/zorvekqr [CASE...]
#
# How much of a core the real program takes while the player waits, and how often it wakes.
# Each run starts the program under a private Xvfb with a fresh settings folder (the frame wait
# preset), drives it to the moment with xdotool, then reads the process's CPU time (utime + stime of
# /proc/PID/stat) and its threads' context switches (/proc/PID/task/*/status) at the start and the
# end of a window of IDLE_SECONDS. Sound goes to SDL's dummy device, whose thread counts too.
#
# Cases: title (nothing on screen changing but the cursor, stepped down and up every 8 s so the
# idle credits stay away), story-stand (the first room, no key held), story-walk
# (the first room, Right and Left held in turn, two seconds each), story-message (the first room's
# notice read: a few steps right and up, then F; the strip waits for X), ranking (the ranking
# screen from the title, waiting for X). One line per run:
#   CASE#N cpu P% of a core, W wake-ups/s (main thread P%, M/s), over S s
# then the median of each case. Settings: IDLE_SECONDS (default 20), IDLE_REPEAT (default 3),
# IDLE_WAIT (the frame wait, default 30), IDLE_SHOTS=DIR keeps an xwd picture of the window at the
# end of each run.
set -u

SECONDS_=${IDLE_SECONDS:-20}
REPEAT=${IDLE_REPEAT:-3}
WAIT=${IDLE_WAIT:-30}
SHOTS=${IDLE_SHOTS:-}
ALL_CASES="title story-stand story-walk story-message ranking"

[ $# -ge 1 ] || { echo "usage: idle_cpu.sh PATH/TO/zorvekqr [CASE...]" >&2; exit 64; }
GAME="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
[ -x "$GAME" ] || { echo "no program at $GAME" >&2; exit 64; }
CASES="${*:-$ALL_CASES}"
for c in $CASES; do
  case " $ALL_CASES " in *" $c "*) ;; *) echo "unknown case $c (cases: $ALL_CASES)" >&2; exit 64 ;; esac
done
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "needs Xvfb and xdotool (apt-get install xvfb xdotool)" >&2; exit 69; }
done
[ -z "$SHOTS" ] || mkdir -p "$SHOTS"

SCRATCH="$(mktemp -d -t idlecpu.XXXXXX)"
XPID=""
PID=""
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A private X server on a display it picks itself.
exec 5<> "$SCRATCH/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$SCRATCH/xvfb.log" 2>&1 &
XPID=$!
for _ in $(seq 50); do
  sleep 0.1
  n=$(head -1 "$SCRATCH/display" 2>/dev/null)
  [ -n "$n" ] && break
done
[ -n "${n:-}" ] || { echo "Xvfb did not start" >&2; exit 69; }
export DISPLAY=":$n"

CLK=$(getconf CLK_TCK)
alive() { [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; }
key() { alive && xdotool key --window "$W" "$@" 2>/dev/null; }
hold() { alive && xdotool keydown --window "$W" "$1" 2>/dev/null; }
release() { xdotool keyup --window "$W" "$1" >/dev/null 2>&1 || true; }
# utime + stime in clock ticks (fields 14 and 15; the name in field 2 has no blanks here).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$PID/stat" 2>/dev/null; }
cpu_ticks_main() { awk '{print $14 + $15}' "/proc/$PID/task/$PID/stat" 2>/dev/null; }
# Context switches of every thread, and of the main thread alone.
switches_all() { cat /proc/"$PID"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s + 0}'; }
switches_main() { awk '/ctxt_switches/ {s += $2} END {print s + 0}' "/proc/$PID/task/$PID/status" 2>/dev/null; }
now_ns() { date +%s%N; }

to_title() { sleep 1.0; key x; sleep 1.0; }
to_story() { to_title; key z; sleep 1.0; key x; sleep 1.5; }
# The first room's notice: the steps of the story run's script, at the preset frame wait.
to_message() {
  to_title; key z; sleep 1.0
  key x; sleep 0.8; hold Right; hold Up; sleep 0.04; release Up; sleep 0.215; release Right
  hold Up; key f; sleep 0.1; release Up; sleep 1.0
}
to_ranking() { to_title; key Down; sleep 0.3; key z; sleep 3.0; }

# idle_for SECONDS: nothing pressed, but the cursor steps down and back up every 8 s so the idle
# credits (10 s without a cursor key) never start.
idle_for() {
  local end=$(($(date +%s) + $1))
  while [ "$(date +%s)" -lt "$end" ] && alive; do
    sleep 8
    key Down
    sleep 0.3
    key Up
  done
}
# walk_for SECONDS: Right and Left held in turn.
walk_for() {
  local end=$(($(date +%s) + $1)) k=Right
  while [ "$(date +%s)" -lt "$end" ] && alive; do
    hold $k
    sleep 2
    release $k
    [ $k = Right ] && k=Left || k=Right
  done
}

run_one() {
  local name=$1 run=$2 T="$SCRATCH/$1-$2"
  mkdir -p "$T/home" "$T/config/ZorvekQR"
  printf '[zorvekqr/settings]\nwait=%s\n' "$WAIT" >"$T/config/ZorvekQR/settings.ini"
  (cd "$T" && exec env HOME="$T/home" XDG_CONFIG_HOME="$T/config" SDL_AUDIODRIVER=dummy "$GAME" \
    >"$T/stdout" 2>"$T/stderr") &
  PID=$!
  W=""
  for _ in $(seq 100); do
    W=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | head -1)
    [ -n "$W" ] && break
    sleep 0.1
  done
  [ -n "$W" ] || { echo "$name#$run: no window"; kill "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; PID=""; return; }
  case $name in
    title) to_title ;;
    story-message) to_message ;;
    story-*) to_story ;;
    ranking) to_ranking ;;
  esac
  local c0 s0 m0 t0 c1 s1 m1 t1 k0 k1
  c0=$(cpu_ticks); k0=$(cpu_ticks_main); s0=$(switches_all); m0=$(switches_main); t0=$(now_ns)
  case $name in
    title) idle_for "$SECONDS_" ;;
    story-walk) walk_for "$SECONDS_" ;;
    *) sleep "$SECONDS_" ;;
  esac
  c1=$(cpu_ticks); k1=$(cpu_ticks_main); s1=$(switches_all); m1=$(switches_main); t1=$(now_ns)
  [ -z "$SHOTS" ] || xwd -id "$W" -silent >"$SHOTS/$name-$run.xwd" 2>/dev/null
  if ! alive || [ -z "$c1" ]; then
    echo "$name#$run: the program ended early"
  else
    awk -v c="$((c1 - c0))" -v k="$((k1 - k0))" -v s="$((s1 - s0))" -v m="$((m1 - m0))" -v ns="$((t1 - t0))" -v hz="$CLK" \
      -v what="$name#$run" 'BEGIN {
        t = ns / 1e9
        printf "%s cpu %.2f%% of a core, %.0f wake-ups/s (main thread %.2f%%, %.0f/s), over %.1f s\n",
               what, 100 * c / hz / t, s / t, 100 * k / hz / t, m / t, t }' | tee -a "$SCRATCH/results"
  fi
  kill "$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
  PID=""
}

for c in $CASES; do
  for r in $(seq "$REPEAT"); do run_one "$c" "$r"; done
done
[ -f "$SCRATCH/results" ] || exit 1
median() { sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]}'; }
for c in $CASES; do
  n=$(grep -c "^$c#" "$SCRATCH/results")
  [ "$n" -gt 0 ] || continue
  cpu=$(grep "^$c#" "$SCRATCH/results" | awk '{print $3 + 0}' | median)
  wake=$(grep "^$c#" "$SCRATCH/results" | awk '{print $7 + 0}' | median)
  echo "$c: median cpu $cpu% of a core, $wake wake-ups/s ($n runs)"
done
