#!/usr/bin/env bash
# Starts the program on the X display it is given (tests/support/with-x-display)
# with two MKV files and passes once it maps its main window, then quits it with
# SIGTERM. Its folders (preferences, journals, cache) are in a temporary home, so
# the user's are never touched.
set -euo pipefail
program=$1
data=$2
. "$(dirname "$0")/main-window.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessary-launch.XXXXXX")
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/home" "$scratch/films"
cp "$data/mkvmerge-full.mkv" "$scratch/films/First Film (2001).mkv"
cp "$data/ffmpeg-cues.mkv" "$scratch/films/Second Film (2002).mkv"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" XDG_CACHE_HOME="$scratch/home/cache"
export XDG_DATA_HOME="$scratch/home/data"
display=${DISPLAY:?run through tests/support/with-x-display}

"$program" "$scratch/films/First Film (2001).mkv" "$scratch/films/Second Film (2002).mkv" &
app_pid=$!
for _ in $(seq 300); do
  if tessary_main_window_viewable; then
    echo "Tessary mapped its window on $display"
    # It quits on SIGTERM while its display is still there; a program that does
    # not end is shown with its threads' stacks rather than left to the time-out.
    kill -TERM "$app_pid"
    for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || exit 0; sleep 0.1; done
    echo "the program did not end within 30 s of SIGTERM" >&2
    command -v gdb >/dev/null && gdb -p "$app_pid" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)' >&2
    kill -KILL "$app_pid" 2>/dev/null || true
    exit 1
  fi
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "the program ended before mapping its window" >&2
    exit 1
  fi
  sleep 0.1
done
echo "no window named Tessary was mapped" >&2
exit 1
