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

# need PROGRAM... and need_python MODULE PACKAGE skip the test when something it needs is not installed.
source "$(dirname "${BASH_SOURCE[0]}")/../harness/need.sh"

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

# start_display WIDTH HEIGHT: a display of its own. Xvfb picks a number no
# other server holds and says which once clients can connect, so that runs in
# parallel, here or in other checkouts, never meet on one display. Sets
# DISPLAY and xvfb.
start_display() {
  local width=$1 height=$2
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  local number=
  # The number comes once the server is ready; a server that cannot start closes the pipe.
  read -r -t 30 number <"$work/displayfd" || true
  [[ $number =~ ^[0-9]+$ ]] && kill -0 "$xvfb" 2>/dev/null || {
    sed 's/^/Xvfb: /' "$work/xvfb.log" >&2
    fail "no Xvfb display could be started"
  }
  export DISPLAY=:$number
}
