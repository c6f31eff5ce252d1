#!/usr/bin/env bash
# Runs one of the scenarios on Finch or Pidgin (finch_e2e.py, finch_faults.py,
# finch_accounts.py, pidgin_basic.py) against quib-console on a private
# session bus. Exits 77, which CTest counts as skipped, when a program it
# needs is missing (a scenario checks the ones only it needs itself).
set -euo pipefail
# Debian puts servers in the sbin folders (ngircd in /usr/sbin), which a normal
# user's PATH often lacks: an installed program is found, and run, all the same.
export PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
scenario=${1:?usage: on_finch.sh SCENARIO.py QUIB_CONSOLE}
console=$(realpath "${2:?usage: on_finch.sh SCENARIO.py QUIB_CONSOLE}")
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
cd "$(dirname "$0")"
exec dbus-run-session -- /usr/bin/python3 "$scenario" "$console"
