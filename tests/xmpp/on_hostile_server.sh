#!/usr/bin/env bash
# Runs hostile_e2e.py against quib-console. Skips (tests/harness/need.sh) when a program it needs is missing.
set -euo pipefail
source "$(dirname "$0")/../harness/need.sh"
program=$(realpath "${1:?usage: on_hostile_server.sh QUIB-CONSOLE}")
need openssl
cd "$(dirname "$0")"
exec /usr/bin/python3 hostile_e2e.py "$program"
