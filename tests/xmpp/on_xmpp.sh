#!/usr/bin/env bash
# Runs xmpp_e2e.py against one of the programs (console, window or window-menu). Exits 77,
# which CTest counts as skipped, when a program it needs is missing.
set -euo pipefail
# Debian's server folders too, which a normal user's PATH often lacks.
export PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
mode=${1:?usage: on_xmpp.sh console|window|window-menu PROGRAM}
program=$(realpath "${2:?usage: on_xmpp.sh console|window|window-menu PROGRAM}")
for needed in prosody prosodyctl openssl /usr/bin/python3; do
  if ! command -v "$needed" >/dev/null 2>&1; then
    echo "skipped: $needed is not installed"
    exit 77
  fi
done
# Debian's python3 with its own packages, whatever python3 comes first on PATH.
if ! /usr/bin/python3 -c 'import slixmpp' 2>/dev/null; then
  echo "skipped: python3-slixmpp is not installed"
  exit 77
fi
cd "$(dirname "$0")"
if [[ $mode == window-menu ]]; then
  # quib on a private X server, its menu used through the accessibility bus on a private session bus.
  PATH=$PATH:/usr/libexec
  for needed in Xvfb dbus-run-session at-spi-bus-launcher; do
    if ! command -v "$needed" >/dev/null 2>&1; then
      echo "skipped: $needed is not installed"
      exit 77
    fi
  done
  if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "skipped: python3-pyatspi is not installed"
    exit 77
  fi
  exec dbus-run-session -- /usr/bin/python3 xmpp_e2e.py "$mode" "$program"
fi
exec /usr/bin/python3 xmpp_e2e.py "$mode" "$program"
