#!/usr/bin/env bash
# Quib on a real Finch that is killed, restarted and stopped under it (see
# finch_faults.py), on a private session bus. Exits 77, which CTest counts as
# skipped, when a program it needs is missing.
set -euo pipefail
console=$(realpath "${1:?usage: finch_faults.sh QUIB_CONSOLE}")
for program in dbus-run-session dbus-send finch prosody prosodyctl tmux /usr/bin/python3; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "skipped: $program is not installed"
    exit 77
  fi
done
if ! /usr/bin/python3 -c 'import slixmpp' 2>/dev/null; then
  echo "skipped: python3-slixmpp is not installed"
  exit 77
fi
cd "$(dirname "$0")"
exec dbus-run-session -- /usr/bin/python3 finch_faults.py "$console"
