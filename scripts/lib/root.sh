# Sourced by the scripts that change the system. as_root COMMAND... runs
# COMMAND as root: as it is when the script runs as root, else through sudo.
# When the script cannot become root (no sudo, or a sudo that refuses this
# user, has no terminal to ask the password on, or was given a wrong password
# three times), it says after sudo's own words how to run the script as root
# instead and ends the script with exit code 1, before anything is changed. A
# sudo that needs no password asks nothing. The caller sets `script_line` to
# the command a user would run as root (scripts/bootstrap run).

root_project=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
root_ready=0

# cannot_become_root: what to do instead, for a user who cannot become root
# through sudo (and so cannot install it either); ends the script.
cannot_become_root() {
  local line=${script_line%"${script_line##*[! ]}"}
  local name=${line%% *}
  name=${name##*/}
  local folder
  folder=$(printf '%q' "$root_project")
  {
    echo "$name: this needs root, and ${1:-sudo cannot make you root here}."
    echo "  Ask an administrator to run \`$line\` as root in $folder,"
    echo "  or, with the root password, run it yourself: cd $folder && su -c '$line'"
    # The set-up runs first in the other scripts: once it is done, they go on without root.
    [[ $name != bootstrap ]] || echo "  Then run again what you ran."
  } >&2
  exit 1
}

# need_root: ends the script as above unless it can become root. sudo is
# first asked without a prompt; only a sudo that wants a password is asked to
# check it (asking on the terminal, as sudo does), once per script.
need_root() {
  ((EUID == 0 || root_ready)) && return
  command -v sudo >/dev/null || cannot_become_root "there is no sudo"
  if ! sudo -n true 2>/dev/null && ! sudo -v; then
    cannot_become_root
  fi
  root_ready=1
}

as_root() {
  need_root
  if ((EUID == 0)); then
    "$@"
  else
    sudo "$@"
  fi
}

# apt_get ARGUMENTS...: apt-get as root, never asking anything (the frontend
# is passed on through sudo, which would drop it from the environment), and
# waiting for a package database that another program holds.
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"
}
