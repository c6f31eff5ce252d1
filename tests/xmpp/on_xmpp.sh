#!/usr/bin/env bash
# Runs xmpp_e2e.py against one of the programs (console, window or window-menu). Skips
# (tests/harness/need.sh) when a program it needs is missing.
set -euo pipefail
source "$(dirname "$0")/../harness/need.sh"
mode=${1:?usage: on_xmpp.sh console|window|window-menu PROGRAM}
program=$(realpath "${2:?usage: on_xmpp.sh console|window|window-menu PROGRAM}")
need prosody prosodyctl openssl
need_python slixmpp python3-slixmpp
cd "$(dirname "$0")"
if [[ $mode == window-menu ]]; then
  # quib on a private X server, its menu used through the accessibility bus on a private session bus.
  need Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher
  need_python pyatspi python3-pyatspi
  exec dbus-run-session -- /usr/bin/python3 xmpp_e2e.py "$mode" "$program"
fi
exec /usr/bin/python3 xmpp_e2e.py "$mode" "$program"
