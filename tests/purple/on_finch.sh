#!/usr/bin/env bash
# Runs one of the scenarios on Finch or Pidgin (finch_e2e.py, finch_faults.py,
# finch_accounts.py, pidgin_basic.py) against quib-console on a private
# session bus. Skips (tests/harness/need.sh) when a program it needs is
# missing (a scenario checks the ones only it needs itself).
set -euo pipefail
source "$(dirname "$0")/../harness/need.sh"
scenario=${1:?usage: on_finch.sh SCENARIO.py QUIB_CONSOLE}
console=$(realpath "${2:?usage: on_finch.sh SCENARIO.py QUIB_CONSOLE}")
need dbus-run-session dbus-send finch prosody prosodyctl tmux
need_python slixmpp python3-slixmpp
cd "$(dirname "$0")"
exec dbus-run-session -- /usr/bin/python3 "$scenario" "$console"
