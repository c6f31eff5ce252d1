#!/usr/bin/env bash
# quib-console --json given one line of 300 MB and then a message, with its
# address space limited to 200 MB: the long line is one error event, never
# held, and the message after it is answered.
#   long-line.sh QUIB_CONSOLE
# (Not under AddressSanitizer, whose shadow memory no address-space limit allows.)
set -euo pipefail
console=${1:?usage: long-line.sh QUIB_CONSOLE}
limit_kb=200000
line_bytes=300000000

out=$(mktemp)
trap 'rm -f "$out"' EXIT
{
  head -c "$line_bytes" /dev/zero | tr '\0' a
  printf '\n{"from":"Ann","text":"hi"}\n'
} | (ulimit -v "$limit_kb" && exec "$console" --json --messenger builtin) >"$out"

fail() {
  echo "long-line: $*" >&2
  head -c 2000 "$out" >&2
  exit 1
}
# Start-up writes seven events; then the error, then the answer.
[[ $(sed -n 8p "$out") == '{"event":"error","message":"line longer than 1048576 bytes, skipped"}' ]] ||
  fail "no error event for the long line"
[[ $(sed -n 9p "$out") == '{"event":"sent",'* ]] || fail "the line after it was not answered"
[[ $(wc -l <"$out") -eq 11 ]] || fail "expected 11 event lines, got $(wc -l <"$out")"
echo "long-line: a ${line_bytes}-byte line skipped within ${limit_kb} KB of address space, the next answered"
