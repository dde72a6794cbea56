#!/usr/bin/env python3
"""Ctrl-C and SIGTERM during a run of the built kvsa on a terminal.

    signal_exit_test.py <build folder>

The run is started on a pseudo-terminal and stopped while it analyses and
while it writes the report sets: it must end by the signal itself (130 and
143 as a shell shows them), show the cursor it hid, and leave no report page
or chart file empty. A rerun then stores the same day files and writes the
same pages as one uninterrupted run. A SIGHUP that was ignored when kvsa
started (nohup) stays ignored.
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HIDE = b"\033[?25l"
SHOW = b"\033[?25h"

FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAIL: " + what)


def program_copy(build, work):
    """A private copy of the program folder, so its data folder is the test's."""
    dest = os.path.join(work, "bin")
    os.makedirs(dest)
    shutil.copy(os.path.join(build, "kvsa"), dest)
    for sub in ("language", "Template"):
        shutil.copytree(os.path.join(build, sub), os.path.join(dest, sub))
    if os.path.exists(os.path.join(build, "raruvo.ex")):
        shutil.copy(os.path.join(build, "raruvo.ex"), dest)
    return os.path.join(dest, "kvsa")


def args_for(log, name, work):
    return ["-f", log, "-d", os.path.join(work, name + ".db"), "-o", os.path.join(work, name + ".out"),
            "--dailyreport", "--monthlyreport"]


def run_on_pty(kvsa, args, stop_when, sig):
    """Runs kvsa on a pseudo-terminal; once its output matches stop_when the
    signal is given (SIGINT as the Ctrl-C byte typed on the terminal).
    Returns (wait status, output bytes, whether the signal was given)."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            # A test started in the background inherits SIGINT ignored,
            # which kvsa would rightly keep ignoring.
            for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                signal.signal(s, signal.SIG_DFL)
            os.execv(kvsa, [kvsa] + args)
        finally:
            os._exit(127)
    out = b""
    sent = False
    deadline = time.time() + 120
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        if not sent and re.search(stop_when, out[-4096:]):
            if sig == signal.SIGINT:
                os.write(fd, b"\x03")
            else:
                os.kill(pid, sig)
            sent = True
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return status, out, sent


def stored_days(db, build):
    """Every day file of a data folder as kvsa-dumpday prints it."""
    text = ""
    for name in sorted(os.listdir(db)):
        if re.fullmatch(r"[0-9]{8}\.dat", name):
            text += "== " + name + "\n"
            text += subprocess.run([os.path.join(build, "kvsa-dumpday"), os.path.join(db, name)],
                                   capture_output=True, text=True, check=True).stdout
    return text


def report_files(folder):
    """Every file of a report folder by relative path, generation time and
    chart ids masked."""
    files = {}
    for dirpath, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                body = f.read()
            body = re.sub(rb"Generated [^<]*", b"Generated", body)
            body = re.sub(rb"\?id=[0-9]+", b"?id=", body)
            files[os.path.relpath(path, folder)] = body
    return files


def no_empty_page(folder, what):
    for dirpath, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(dirpath, name)
            if os.path.getsize(path) == 0:
                check(False, "%s: empty file %s" % (what, os.path.relpath(path, folder)))
            elif name.endswith(".html"):
                with open(path, "rb") as f:
                    check(b"</html>" in f.read(), "%s: page cut short %s" % (what, path))


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kvsa-signal-test.")
    try:
        kvsa = program_copy(build, work)
        log = os.path.join(work, "access.log")
        subprocess.run([os.path.join(build, "kvsa-genlog"), "--days", "40", "--visitors", "20000", "--mix",
                        "realistic", "1500000", log], check=True, stdout=subprocess.DEVNULL)
        old = time.time() - 100
        os.utime(log, (old, old))

        # The uninterrupted run everything is compared with.
        one = subprocess.run([kvsa] + args_for(log, "one", work), capture_output=True)
        check(one.returncode == 0, "uninterrupted run: status %d" % one.returncode)
        days = stored_days(os.path.join(work, "one.db"), build)
        pages = report_files(os.path.join(work, "one.out"))

        cases = [
            ("SIGINT while analysing", signal.SIGINT, rb"[1-9][0-9]?% Analyzing"),
            ("SIGINT while writing the report", signal.SIGINT, rb"Generating Report - Daily - [^\r]*\r[^\r]*Generating"),
            ("SIGTERM while analysing", signal.SIGTERM, rb"[1-9][0-9]?% Analyzing"),
            ("SIGTERM while writing the report", signal.SIGTERM, rb"Generating Report - Monthly"),
        ]
        for i, (what, sig, stop_when) in enumerate(cases):
            name = "cut%d" % i
            status, out, sent = run_on_pty(kvsa, args_for(log, name, work), stop_when, sig)
            check(sent, "%s: the run ended before the signal was given" % what)
            if not sent:
                continue
            check(os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig,
                  "%s: not ended by the signal (status %r, a shell shows %d)" %
                  (what, status, 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)))
            check(out.startswith(HIDE) and SHOW in out[out.rfind(HIDE):], "%s: the cursor stays hidden" % what)
            folder = os.path.join(work, name + ".out")
            if os.path.isdir(folder):
                no_empty_page(folder, what)
            again = subprocess.run([kvsa] + args_for(log, name, work), capture_output=True)
            check(again.returncode == 0, "%s: rerun status %d" % (what, again.returncode))
            check(stored_days(os.path.join(work, name + ".db"), build) == days,
                  "%s: the rerun's day files differ from one run's" % what)
            got = report_files(folder)
            check(sorted(got) == sorted(pages), "%s: the rerun's report files differ in name (%s)" %
                  (what, sorted(set(got) ^ set(pages))[:5]))
            differ = [n for n in pages if n in got and got[n] != pages[n]]
            check(not differ, "%s: the rerun's pages differ from one run's: %s" % (what, differ[:5]))
            print("ok: " + what)

        # Started with SIGHUP ignored (nohup): a SIGHUP changes nothing.
        proc = subprocess.Popen([kvsa] + args_for(log, "nohup", work), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL,
                                preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        time.sleep(0.5)
        proc.send_signal(signal.SIGHUP)
        check(proc.wait() == 0, "ignored SIGHUP: status %d" % proc.returncode)
        check(os.path.exists(os.path.join(work, "nohup.out", "index.html")), "ignored SIGHUP: no report")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        return 1
    print("all signal cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
