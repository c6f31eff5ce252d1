"""Runs quib-console on a pseudo-terminal, as a person does, types one line as
the contact and leaves: the prompt names the contact, and the typed line is on
the screen once. Exit code 1 with the screen's text when it is not so."""

import os
import pty
import select
import sys
import time


def main():
    program = sys.argv[1]
    pid, terminal = pty.fork()
    if pid == 0:
        os.execv(program, [program, "--messenger", "builtin"])

    screen = b""

    def read_until(wanted, seconds=20):
        nonlocal screen
        end = time.monotonic() + seconds
        while wanted not in screen:
            left = end - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([terminal], [], [], left)
            if ready:
                try:
                    chunk = os.read(terminal, 4096)
                except OSError:
                    return wanted in screen
                if not chunk:
                    return wanted in screen
                screen += chunk
        return True

    ok = read_until(b"Ann> ")
    if ok:
        os.write(terminal, b"hi\n")
        ok = read_until(b"Quib -> Ann: ") and read_until(b"\nAnn> ")
    os.write(terminal, b"/quit\n")
    read_until(b"\0", seconds=2)
    os.waitpid(pid, 0)

    text = screen.decode("utf-8", "replace").replace("\r\n", "\n")
    typed = text.count("Ann> hi")
    if not ok or typed != 1:
        print(f"FAIL: prompt seen: {ok}, 'Ann> hi' shown {typed} times:\n{text}", file=sys.stderr)
        sys.exit(1)
    print("PASS: the prompt names the contact and the typed line shows once")


if __name__ == "__main__":
    main()
