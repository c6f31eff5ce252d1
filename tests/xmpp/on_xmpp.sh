#!/usr/bin/env bash
# Runs xmpp_e2e.py against one of the programs (console, window or window-menu), or
# xmpp_unattended_e2e.py against one of them (console-alone, window-alone), on prosody or ejabberd (the default
# prosody). Skips (tests/harness/need.sh) when a program it needs is missing.
set -euo pipefail
source "$(dirname "$0")/../harness/need.sh"
usage="usage: on_xmpp.sh console|window|window-menu|console-alone|window-alone PROGRAM [prosody|ejabberd]"
mode=${1:?$usage}
program=$(realpath "${2:?$usage}")
server=${3:-prosody}
case $server in
  prosody) need prosody prosodyctl openssl ;;
  ejabberd) need erl epmd openssl ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
need_python slixmpp python3-slixmpp
cd "$(dirname "$0")"
if [[ $mode == window-menu ]]; then
  # quib on a private X server, its menu used through the accessibility bus on a private session bus.
  need Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher
  need_python pyatspi python3-pyatspi
  exec dbus-run-session -- /usr/bin/python3 xmpp_e2e.py "$mode" "$program" "$server"
fi
if [[ $mode == *-alone ]]; then
  exec /usr/bin/python3 xmpp_unattended_e2e.py "${mode%-alone}" "$program" "$server"
fi
exec /usr/bin/python3 xmpp_e2e.py "$mode" "$program" "$server"
