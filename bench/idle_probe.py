"""What a process does while nobody talks to it: its processor time (the
scheduler's nanoseconds, summed over its threads, and the kernel's clock
ticks) and its system calls (strace -c -f), over a given number of seconds."""

import os
import re
import signal
import subprocess
import time


def cpu(pid):
    """({thread: nanoseconds it has run}, clock ticks of user plus system time of
    the whole process, threads that have ended included)."""
    ran = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                ran[task] = int(f.read().split()[0])
        except OSError:
            pass
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return ran, int(fields[11]) + int(fields[12])


def idle(pid, seconds):
    """Attaches strace to every thread of the process for the given seconds and
    gives the processor time and the system calls it made meanwhile."""
    tracer = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    time.sleep(0.5)  # strace is attached to every thread before the window opens
    ran0, ticks0 = cpu(pid)
    time.sleep(seconds)
    ran1, ticks1 = cpu(pid)
    # A thread that ended meanwhile takes its nanoseconds along: its time
    # shows only in the ticks; a thread started meanwhile counts whole.
    ns = sum(ran1[t] - ran0.get(t, 0) for t in ran1)
    tracer.send_signal(signal.SIGINT)
    _, report = tracer.communicate(timeout=30)
    calls = 0
    for line in report.splitlines():
        parts = line.split()
        # "100.00  SECONDS  USECS/CALL  CALLS  [ERRORS]  total"
        if len(parts) >= 5 and parts[-1] == "total" and re.fullmatch(r"\d+", parts[3]):
            calls = int(parts[3])
    # strace's own attach and detach show as calls made before and after the
    # window; what it prints is all it saw, and nothing is subtracted.
    threads = re.search(r"attached with (\d+) threads", report)
    return {"seconds": seconds, "cpu_ns": ns, "ticks": ticks1 - ticks0, "syscalls": calls,
            "threads_traced": int(threads.group(1)) if threads else 1,
            "threads_ended": len(set(ran0) - set(ran1)), "threads_started": len(set(ran1) - set(ran0)),
            "calls": {line.split()[-1]: int(line.split()[3]) for line in report.splitlines()
                      if len(line.split()) >= 5 and re.fullmatch(r"[0-9.]+", line.split()[0])
                      and line.split()[-1] != "total" and re.fullmatch(r"\d+", line.split()[3])}}
