# Sourced by the test scripts that run real programs. A test skips (exit code
# 77, which CTest counts as skipped) only when something it needs is not
# installed, and looks for a program also where Debian puts it: servers go in
# the sbin folders (ngircd in /usr/sbin), which a normal user's PATH often
# lacks, and an installed program is found, and run, all the same.
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin

# need PROGRAM...: each program, by name or path.
need() {
  local program
  for program in "$@"; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "skipped: $program is not installed"
      exit 77
    fi
  done
}

# need_python MODULE PACKAGE: a module of Debian's own python3, whatever
# python3 comes first on PATH, and the package that has it.
need_python() {
  need /usr/bin/python3
  if ! /usr/bin/python3 -c "import $1" 2>/dev/null; then
    echo "skipped: $2 is not installed"
    exit 77
  fi
}
