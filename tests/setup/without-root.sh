#!/usr/bin/env bash
# scripts/bootstrap for a user who is not root, with packages missing, against
# a fake sudo that answers as the real one does for each kind of user: one
# whose sudo needs no password is asked nothing and the packages are
# installed; one who types the password is asked once; one whose sudo cannot
# make them root (not in the sudoers file, no terminal to ask on, three wrong
# passwords, no sudo at all) sees sudo's words and then what to do instead,
# nothing is installed, and the set-up ends with 1. It runs as a user who is
# not root: as itself, or as nobody when the test runs as root. The fakes and
# a copy of the scripts live in a folder of the test's own; PATH holds only
# them and the few programs the set-up needs, so no real sudo or apt-get is
# reached.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/quib/scripts" "$work/tools"
cp -r "$here/../../scripts/bootstrap" "$here/../../scripts/lib" "$here/../../scripts/packages" "$work/quib/scripts/"
for tool in dirname grep cat mv tee chmod rm tail head sort env touch id; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
# Nothing of the set-up's is installed yet.
printf '#!/bin/sh\nexit 1\n' >"$work/tools/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"$QUIB_FAKE/apt-get-calls"\n' >"$work/tools/apt-get"

# The fake sudo. QUIB_FAKE_SUDO is the user's kind: nopasswd, password (the
# right password is "right"), not-sudoer, no-terminal. The password is read
# from the terminal (a file standing in for it); a right one leaves a ticket,
# as sudo's timestamp does.
cat >"$work/tools/sudo" <<'SUDO'
#!/bin/bash
echo "$*" >>"$QUIB_FAKE/sudo-calls"
kind=$QUIB_FAKE_SUDO
# The terminal: the lines of $QUIB_FAKE/terminal, read one at a time across calls.
prompt() {
  printf '[sudo] password for %s: ' "$(id -un)" >&2
  local line
  line=$(($(cat "$QUIB_FAKE/read" 2>/dev/null || echo 0) + 1))
  echo "$line" >"$QUIB_FAKE/read"
  typed=$(tail -n +"$line" "$QUIB_FAKE/terminal" | head -n 1)
  echo >&2
}
# As sudo does before -v or a command: ends the fake unless the user may go on.
authenticate() {
  [[ $kind == nopasswd || -e $QUIB_FAKE/ticket ]] && return
  case $kind in
    no-terminal)
      echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2
      echo "sudo: a password is required" >&2
      exit 1 ;;
    not-sudoer)
      prompt
      echo "$(id -un) is not in the sudoers file." >&2
      exit 1 ;;
    password)
      for attempt in 1 2 3; do
        prompt
        if [[ $typed == right ]]; then touch "$QUIB_FAKE/ticket"; return; fi
        ((attempt == 3)) || echo "Sorry, try again." >&2
      done
      echo "sudo: 3 incorrect password attempts" >&2
      exit 1 ;;
  esac
}
if [[ $1 == -n ]]; then
  [[ $kind == nopasswd || -e $QUIB_FAKE/ticket ]] && exit 0
  echo "sudo: a password is required" >&2
  exit 1
fi
authenticate
[[ $1 == -v ]] && exit 0
exec "$@"
SUDO
# The fakes only: a link is left alone, since chmod would change the system's program it points at.
chmod 755 "$work/tools/dpkg-query" "$work/tools/apt-get" "$work/tools/sudo"
chmod -R a+rwX "$work"

# As a user who is not root.
as_user() {
  if ((EUID == 0)); then
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
  else
    "$@"
  fi
}
# nobody passes through the folders above the work folder that were made for
# this test alone (the one holding TMPDIR, as run-isolated makes it, and below);
# nothing above those is changed.
if ((EUID == 0)); then
  own=$(dirname "${TMPDIR:-/tmp}")
  folder=$work
  while [[ $folder == "$own" || $folder == "$own"/* ]]; do
    as_user test -x "$folder" || chmod o+x "$folder"
    folder=$(dirname "$folder")
  done
  as_user test -x "$work" || { echo "without-root: nobody cannot reach $work" >&2; exit 1; }
fi

# run_case NAME SUDO TYPED EXIT PROMPTS: the set-up run as that kind of user
# (SUDO "-" for no sudo at all), TYPED given as the terminal's lines, ends
# with EXIT having asked for the password PROMPTS times; it installs the
# packages when it ends with 0, and otherwise says what to do after sudo's own
# words and installs nothing.
run_case() {
  local name=$1 kind=$2 typed=$3 expected=$4 prompts=$5
  local case=$work/$name tools=$work/tools
  mkdir -p "$case/usr/sbin" && chmod -R 777 "$case"
  if [[ $kind == - ]]; then
    tools=$work/tools-$name
    cp -a "$work/tools" "$tools" && rm "$tools/sudo"
  fi
  local got=0
  printf '%b' "$typed" >"$case/terminal"
  as_user env -i PATH="$tools" QUIB_FAKE="$case" QUIB_FAKE_SUDO="$kind" DPKG_ROOT="$case" \
    "$BASH" "$work/quib/scripts/bootstrap" run </dev/null >"$case/out" 2>"$case/err" || got=$?
  local err
  err=$(cat "$case/err")
  ((got == expected)) || fail "$name: ended with $got, not $expected: $err"
  local asked
  asked=$(grep -c '\[sudo\] password for' "$case/err" || true)
  ((asked == prompts)) || fail "$name: asked for the password $asked times, not $prompts: $err"
  grep -qi 'install sudo' "$case/err" && fail "$name: told to install sudo: $err"
  if ((expected == 0)); then
    grep -q 'install -y' "$case/apt-get-calls" 2>/dev/null || fail "$name: nothing was installed"
    grep -q 'needs root' "$case/err" && fail "$name: said it cannot become root: $err"
  else
    [[ ! -e $case/apt-get-calls ]] || fail "$name: apt-get ran: $(cat "$case/apt-get-calls")"
    [[ $(tail -n 4 "$case/err" | head -n 1) == "bootstrap: this needs root, and "* ]] ||
      fail "$name: the last lines are not what to do: $err"
    grep -qF "run \`scripts/bootstrap run\` as root in $work/quib," "$case/err" ||
      fail "$name: no administrator's command: $err"
    grep -qF "su -c 'scripts/bootstrap run'" "$case/err" || fail "$name: no su command: $err"
  fi
  [[ ! -e $case/usr/sbin/policy-rc.d ]] || fail "$name: a service policy is left behind"
}

# Sudo's own words come first: the last four lines are the set-up's.
run_case nopasswd nopasswd "" 0 0
run_case password-right password 'right\n' 0 1
run_case password-wrong-then-right password 'wrong\nright\n' 0 2
run_case three-wrong-passwords password 'a\nb\nc\n' 1 3
run_case not-in-sudoers not-sudoer 'right\n' 1 1
run_case no-terminal no-terminal "" 1 0
run_case no-sudo - "" 1 0

if ((failures)); then
  echo "without-root: $failures faults" >&2
  exit 1
fi
echo "without-root: every kind of user was told what it should be"
