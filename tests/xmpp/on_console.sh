#!/usr/bin/env bash
# Runs one of the console's end-to-end scenarios (hostile_e2e.py, forged_names_e2e.py) against
# quib-console. Skips (tests/harness/need.sh) when a program it needs is missing.
set -euo pipefail
source "$(dirname "$0")/../harness/need.sh"
script=${1:?usage: on_console.sh SCENARIO.py QUIB-CONSOLE}
program=$(realpath "${2:?usage: on_console.sh SCENARIO.py QUIB-CONSOLE}")
need openssl
if [[ $script == forged_names_e2e.py ]]; then
  need prosody prosodyctl
  need_python slixmpp python3-slixmpp
fi
cd "$(dirname "$0")"
exec /usr/bin/python3 "$script" "$program"
