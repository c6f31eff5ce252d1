# Sourced by the scripts that change the system. as_root COMMAND... runs
# COMMAND as root: as it is when the script runs as root, else through sudo.
# Without sudo it says how to run the script as root instead and ends the
# script with exit code 1, before anything is changed. The caller sets
# `script_line` to the command a user would run as root (scripts/bootstrap run).

# need_root: ends the script as above unless it can become root.
need_root() {
  ((EUID == 0)) || command -v sudo >/dev/null && return
  echo "${script_line%% *}: run it as root, for example \`su -c '$script_line'\`, or install sudo" >&2
  exit 1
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
