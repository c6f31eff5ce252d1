# Sourced by the tests that run the real program on a virtual X display of
# their own: a temporary folder, a bounded wait, a display, and cleaning up
# everything they started. Needs `work`, `pids` and `fail` set up here.

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [[ -s $work/quib.log ]] && sed 's/^/quib: /' "$work/quib.log" >&2
  exit 1
}

# Skips the test (exit 77) when one of the programs it needs is not installed.
need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# start_display WIDTH HEIGHT: a display of its own, away from the low numbers
# that desktops and other runs take: a number already in use makes Xvfb give
# up, and another is tried. The screen's width is varied by a few pixels, so
# that answering on the display is known to be this server and not one that
# already had the number. Sets DISPLAY, xvfb and screen_width.
start_display() {
  local base_width=$1 height=$2 attempt
  ours() { xwininfo -display "$display" -root 2>/dev/null | grep -qx "  Width: $screen_width"; }
  xvfb=
  for attempt in {1..20}; do
    display=:$((RANDOM % 900 + 100))
    screen_width=$((base_width + RANDOM % 200))
    Xvfb "$display" -screen 0 "${screen_width}x${height}x24" -nolisten tcp 2>"$work/xvfb.log" &
    xvfb=$!
    pids+=("$xvfb")
    if wait_for 50 ours && kill -0 "$xvfb" 2>/dev/null; then
      break
    fi
    kill "$xvfb" 2>/dev/null || true
    xvfb=
  done
  [[ -n $xvfb ]] || fail "no Xvfb display could be started"
  export DISPLAY=$display
}
