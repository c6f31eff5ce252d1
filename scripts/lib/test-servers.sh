# Sourced by scripts/bootstrap, and by the test of its service policy. The
# servers that the tests start themselves, on ports of their own, must never
# run as system services: as services they would listen on the machine's
# ports at every boot. Debian starts a service when its package is installed
# unless /usr/sbin/policy-rc.d forbids it (exit 101), so while they are
# installed a policy forbids theirs; afterwards their services are disabled
# and any instance still running is stopped. Where no init system runs (a
# chroot, a container), the policy forbids every other service as well: with
# nothing to stop it, a service started there (the system bus, say) would be
# left running after the set-up.
#
# The policy is written below $DPKG_ROOT, as dpkg's own tools read it (empty:
# the system's). Commands that need root go through as_root (scripts/lib/root.sh).

# The servers and the ports their system services listen on.
# ejabberd's Erlang runtime brings epmd, its port mapper, with services of its own (a unit and a socket).
test_servers=(prosody ngircd ejabberd epmd epmd.socket)
declare -A test_server_ports=([prosody]="5222 5269 5280 5281" [ngircd]="6667" [ejabberd]="5222 5269 5280 5443"
                              [epmd]="4369")
# The package that brings a service named otherwise.
declare -A test_server_package=([epmd]=ejabberd [epmd.socket]=ejabberd)

policy=${DPKG_ROOT:-}/usr/sbin/policy-rc.d
saved_policy=$policy.quib-saved

# deny_services [NAME...]: forbids these services every action until
# allow_services. The policy is asked "[--quiet] NAME ACTIONS [RUNLEVEL]",
# NAME an init script (invoke-rc.d: prosody) or a systemd unit
# (deb-systemd-invoke: prosody.service). A policy already there is set aside,
# still asked about every other service, and put back by allow_services;
# without one, other services are allowed where an init system runs (systemd,
# sysvinit or OpenRC, each known by what it keeps in /run) and forbidden
# where none does. From the moment the old policy is set aside, the end of the
# script puts it back, however the script ends.
deny_services() {
  local names="" name denied=""
  for name; do names+="$name|$name.service|"; done
  [[ -z $names ]] || denied="case \$name in ${names%|}) exit 101 ;; esac"
  # Set aside by a run that was interrupted: put it back first.
  if [[ -e $saved_policy || -L $saved_policy ]]; then as_root mv -f "$saved_policy" "$policy"; fi
  if [[ -e $policy || -L $policy ]]; then as_root mv "$policy" "$saved_policy"; fi
  trap allow_services EXIT
  as_root tee "$policy" >/dev/null <<POLICY
#!/bin/sh
# Written by Quib's scripts/bootstrap while it installs servers that its tests
# start themselves; removed when it ends.
for name; do case \$name in --*) ;; *) break ;; esac; done
$denied
[ -x '$saved_policy' ] && exec '$saved_policy' "\$@"
[ -d '${DPKG_ROOT:-}/run/systemd/system' ] || [ -p '${DPKG_ROOT:-}/run/initctl' ] ||
  [ -f '${DPKG_ROOT:-}/run/openrc/softlevel' ] || exit 101
exit 104
POLICY
  as_root chmod 755 "$policy"
}

# allow_services: puts back the policy that was there before deny_services, or
# none. Called again, or with no policy of ours in place, it changes nothing: a
# policy that is not ours is never removed.
allow_services() {
  trap - EXIT
  if [[ -e $saved_policy || -L $saved_policy ]]; then
    as_root mv -f "$saved_policy" "$policy"
  elif grep -qs "^# Written by Quib's scripts/bootstrap" "$policy"; then
    as_root rm -f "$policy"
  fi
}

# systemd runs: it manages the services. Otherwise (a chroot, a container,
# another init system) the init scripts do.
systemd_running() { [[ -d /run/systemd/system ]]; }

# script_says_running NAME: the service's init script says it runs. ejabberd's
# asks its Erlang node, which starts epmd, the port mapper, and leaves it
# running: its service runs as the user ejabberd, which is looked for instead.
script_says_running() {
  if [[ $1 == ejabberd ]]; then
    pgrep -u ejabberd -x beam.smp >/dev/null 2>&1
  else
    [[ -x /etc/init.d/$1 ]] && /etc/init.d/"$1" status >/dev/null 2>&1
  fi
}

# disable_and_stop NAME...: keeps each service from starting at boot (also
# across upgrades of its package) and stops an instance of the service that is
# running all the same. Only the service's own instance is stopped, by its
# unit or init script: never a server a test has started.
disable_and_stop() {
  local name
  for name; do
    if command -v systemctl >/dev/null; then
      # Disables both the unit and the init script's links, with or without systemd running.
      as_root systemctl --quiet disable "$name" 2>/dev/null || true
    elif [[ -e /etc/init.d/$name ]]; then
      as_root update-rc.d "$name" disable >/dev/null
    fi
    if systemd_running; then
      as_root systemctl stop "$name"
    elif script_says_running "$name"; then
      as_root /etc/init.d/"$name" stop >/dev/null
    fi
    # ejabberd's set-up runs Erlang, whose port mapper stays behind on the system's port with no
    # service to stop it by; asked on that port alone, it never ends a test's own, on a port of its own.
    if [[ $name == epmd ]] && command -v epmd >/dev/null; then
      as_root env -u ERL_EPMD_PORT epmd -kill >/dev/null 2>&1 || true
    fi
  done
}

# listening_ports: the TCP ports something on this machine listens on.
listening_ports() {
  local table _ local_address _remote state _rest
  for table in /proc/net/tcp /proc/net/tcp6; do
    [[ -r $table ]] || continue
    while read -r _ local_address _remote state _rest; do
      [[ $state == 0A ]] && echo $((16#${local_address##*:}))
    done < <(tail -n +2 "$table")
  done | sort -nu
}

# report_services NAME...: says, on standard error, which of these servers
# runs as a system service or has something listening on its service's ports,
# and how to stop it; returns 1 if one does.
report_services() {
  local name port running found=0
  local -a open listening what
  mapfile -t open < <(listening_ports)
  for name; do
    running=0
    if systemd_running; then
      systemctl --quiet is-active "$name" 2>/dev/null && running=1
    else
      script_says_running "$name" && running=1
    fi
    listening=()
    for port in ${test_server_ports[$name]:-}; do
      [[ " ${open[*]} " == *" $port "* ]] && listening+=("$port")
    done
    what=()
    ((running)) && what+=("runs as a system service")
    ((${#listening[@]} == 1)) && what+=("something listens on its port ${listening[0]}")
    ((${#listening[@]} > 1)) && what+=("something listens on its ports ${listening[*]}")
    ((${#what[@]})) || continue
    found=1
    echo "bootstrap: $name ${what[0]}${what[1]:+, and ${what[1]}}. The tests start their own $name and need" \
         "none; to stop and disable its service, run \`systemctl disable --now $name\` as root (without" \
         "systemd: \`/etc/init.d/$name stop\` and \`update-rc.d $name disable\`)." >&2
  done
  return $((found))
}
