#!/usr/bin/env bash
# Quib on a real Finch, end to end (see finch_e2e.py), on a private session bus.
# Exits 77, which CTest counts as skipped, when a program it needs is missing.
set -euo pipefail
console=${1:?usage: finch_e2e.sh QUIB_CONSOLE}
for program in dbus-run-session dbus-send finch prosody prosodyctl tmux /usr/bin/python3; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "skipped: $program is not installed"
    exit 77
  fi
done
# Debian's python3 with its own packages, whatever python3 comes first on PATH.
if ! /usr/bin/python3 -c 'import slixmpp' 2>/dev/null; then
  echo "skipped: python3-slixmpp is not installed"
  exit 77
fi
exec dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/finch_e2e.py" "$console"
