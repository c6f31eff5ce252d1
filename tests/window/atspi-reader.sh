#!/usr/bin/env bash
# Runs quib on a virtual X display with a private session bus and the
# desktop's accessibility bus, and reads it as a screen reader does
# (atspi-reader.py). Everything it starts is stopped again; every wait is bounded.
#
# Usage: atspi-reader.sh QUIB
set -euo pipefail

quib=${1:?usage: atspi-reader.sh QUIB}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb-display.sh"
need Xvfb xwininfo dbus-run-session /usr/libexec/at-spi-bus-launcher
# The system's Python, which has the bindings, whatever else is first on the path.
need_python pyatspi python3-pyatspi
python=/usr/bin/python3

start_display 1280 800

# Inside the private session: the bus for quib and the reader alone, with the
# accessibility bus started on it when quib asks for it.
export quib python here work
dbus-run-session -- bash -c '
  set -euo pipefail
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$quib" --messenger builtin >"$work/quib.log" 2>&1 &
  quib_pid=$!
  trap "kill $quib_pid 2>/dev/null || true; wait $quib_pid 2>/dev/null || true" EXIT
  timeout 60 "$python" "$here/atspi-reader.py" 2>&1
' 2>"$work/bus.log" || {
  sed 's/^/bus: /' "$work/bus.log" >&2
  fail "the screen reader did not read what it should"
}
