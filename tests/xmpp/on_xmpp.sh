#!/usr/bin/env bash
# Runs xmpp_e2e.py against one of the programs (console or window). Exits 77,
# which CTest counts as skipped, when a program it needs is missing.
set -euo pipefail
# Debian's server folders too, which a normal user's PATH often lacks.
export PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
mode=${1:?usage: on_xmpp.sh console|window PROGRAM}
program=$(realpath "${2:?usage: on_xmpp.sh console|window PROGRAM}")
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
exec /usr/bin/python3 xmpp_e2e.py "$mode" "$program"
