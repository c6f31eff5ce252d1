#!/usr/bin/env bash
# The service policy scripts/bootstrap puts in place while it installs the
# servers the tests start themselves, written into a folder of its own (as
# DPKG_ROOT) and asked as invoke-rc.d and deb-systemd-invoke ask it: each new
# server is forbidden in every form of its name, every other service gets what
# it would get from the policy that was there before, or, without one, is
# allowed only where an init system runs; and the policy that was there before
# is put back as it was.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run_case NAME NEW_SERVERS INIT OLD_POLICY QUERIES...
#   NEW_SERVERS  the servers being installed, blank-separated
#   INIT         the init system running, known by what it keeps in /run: "systemd", "sysvinit",
#                "openrc"; "installed" one installed (/sbin/init) but none running (a chroot); "-" none
#   OLD_POLICY   the policy already there: "-" none, "allow" one that allows
#                everything and notes what it was asked, "deny" one that
#                forbids everything, "interrupted" an allowing one that an
#                interrupted run left set aside under ours
#   QUERIES      "ARGUMENTS=EXIT_CODE[=ASKED]": the policy asked with ARGUMENTS
#                answers EXIT_CODE; ASKED "old" means the old policy was asked,
#                with the same arguments, "-" that it was not
run_case() {
  local name=$1 servers=$2 init=$3 old=$4
  shift 4
  local root=$work/$name
  mkdir -p "$root/usr/sbin" "$root/sbin" "$root/run"
  case $init in
    systemd) mkdir -p "$root/run/systemd/system" ;;
    sysvinit) mkfifo "$root/run/initctl" ;;
    openrc) mkdir -p "$root/run/openrc" && touch "$root/run/openrc/softlevel" ;;
    installed) touch "$root/sbin/init" ;;
  esac
  local policy=$root/usr/sbin/policy-rc.d before=""
  case $old in
    allow | interrupted)
      printf '#!/bin/sh\necho "$*" >>"%s"\nexit 0\n' "$root/asked" >"$policy" ;;
    deny) printf '#!/bin/sh\nexit 101\n' >"$policy" ;;
  esac
  if [[ $old != - ]]; then
    chmod 755 "$policy"
    before=$(stat -c '%a' "$policy")$(cat "$policy")
  fi
  if [[ $old == interrupted ]]; then
    mv "$policy" "$policy.quib-saved"
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod 755 "$policy"
  fi

  (
    failures=0
    DPKG_ROOT=$root
    source "$here/../../scripts/lib/root.sh"
    source "$here/../../scripts/lib/test-servers.sh"
    as_root() { "$@"; }  # the folder is the test's own
    # shellcheck disable=SC2086
    deny_services $servers

    local query arguments expected asked got
    for query; do
      IFS== read -r arguments expected asked <<<"$query"
      rm -f "$root/asked"
      got=0
      # shellcheck disable=SC2086
      "$policy" $arguments || got=$?
      ((got == expected)) || fail "$name: '$arguments' answered $got, not $expected"
      case ${asked:-} in
        old) [[ $(cat "$root/asked" 2>/dev/null) == "$arguments" ]] ||
               fail "$name: '$arguments' did not reach the old policy as it was asked" ;;
        -) [[ ! -e $root/asked ]] || fail "$name: '$arguments' reached the old policy" ;;
      esac
    done

    allow_services
    ((failures == 0))
  ) || failures=$((failures + 1))

  if [[ $old == - ]]; then
    [[ ! -e $policy ]] || fail "$name: a policy is left behind where there was none"
  else
    [[ $(stat -c '%a' "$policy")$(cat "$policy") == "$before" ]] || fail "$name: the old policy is not back as it was"
  fi
  [[ ! -e $policy.quib-saved ]] || fail "$name: the old policy is still set aside"
}

# invoke-rc.d asks "[--quiet] SCRIPT ACTION [RUNLEVEL]", deb-systemd-invoke "UNIT ACTION".
run_case both-new "prosody ngircd" systemd - \
  "prosody start=101" "prosody.service start=101" "--quiet prosody start 2=101" "--quiet prosody restart=101" \
  "ngircd start=101" "ngircd.service start=101" "--quiet ngircd start 5=101" "ngircd.service restart=101" \
  "dbus start=104" "--quiet dbus start 2=104" "prosodyctl start=104" "ngircd2.service start=104"
run_case both-new-no-init "prosody ngircd" - - \
  "prosody.service start=101" "--quiet ngircd start 2=101" "dbus start=101" "--quiet dbus start=101"
run_case init-installed-not-running "prosody" installed - \
  "prosody start=101" "dbus start=101" "--quiet dbus.service start=101"
run_case sysvinit-running "ngircd" sysvinit - "ngircd start=101" "--quiet dbus start 2=104"
run_case openrc-running "ngircd" openrc - "ngircd.service start=101" "dbus start=104"
run_case none-new "" - - "dbus start=101" "prosody start=101"
run_case none-new-systemd "" systemd - "dbus.service start=104" "prosody start=104"
run_case one-new "ngircd" systemd allow \
  "ngircd start=101=-" "--quiet ngircd start 2=101=-" "ngircd.service start=101=-" \
  "prosody start=0=old" "prosody.service start=0=old" "--quiet dbus start 2=0=old"
run_case other-new "prosody" - allow \
  "prosody.service start=101=-" "--quiet prosody restart 2=101=-" "ngircd.service start=0=old"
run_case existing-forbids-all "prosody ngircd" systemd deny \
  "prosody start=101" "ngircd.service start=101" "dbus start=101"
run_case interrupted-before "prosody ngircd" systemd interrupted \
  "prosody start=101=-" "--quiet dbus start 2=0=old"

if ((failures)); then
  echo "service-policy: $failures faults" >&2
  exit 1
fi
echo "service-policy: every case answered as it should"
