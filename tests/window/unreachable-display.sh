#!/usr/bin/env bash
# quib with a display that is named but that nobody serves, an X display or a
# Wayland one, each alone and both together: the same one line and exit code
# 1 as with no display at all, and no abort.
#
# Usage: unreachable-display.sh QUIB
set -uo pipefail

quib=${1:?usage: unreachable-display.sh QUIB}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private runtime folder, in which no compositor's socket lies.
mkdir -m 700 "$work/runtime"
# This quib runs from a build of the project.
expected="quib: cannot open a display; scripts/run-console in the project folder runs Quib in a terminal"
failed=0
check() {
  local name=$1
  shift
  env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime" "$@" \
    "$quib" --messenger builtin >"$work/out" 2>"$work/err" </dev/null
  local code=$?
  if [[ $code -ne 1 || $(cat "$work/err") != "$expected" || -s $work/out ]]; then
    echo "FAIL: $name: exit $code, said:" >&2
    sed 's/^/  /' "$work/err" "$work/out" >&2
    failed=1
  else
    echo "ok: $name"
  fi
}
# An X display number far above any that a test or a desktop takes here.
check "an X display nobody serves" DISPLAY=:987
check "the same, asked for by name" DISPLAY=:987 QT_QPA_PLATFORM=xcb
check "a Wayland display nobody serves" WAYLAND_DISPLAY=quib-nobody QT_QPA_PLATFORM=wayland
check "a Wayland session whose X display is gone too" WAYLAND_DISPLAY=quib-nobody DISPLAY=:987 XDG_SESSION_TYPE=wayland
exit $failed
