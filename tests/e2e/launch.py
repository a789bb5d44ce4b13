"""Starting a program of a run and collecting what it did."""

import os
import subprocess
import threading
import time
import warnings
from dataclasses import dataclass

# The tool ends after one quick pass over a directory; this only keeps a
# run that hangs (a FIFO read, say) from stopping the whole suite.
HANG_GUARD_SECONDS = 120
NOBODY = 65534


@dataclass
class Outcome:
    """The bytes of both streams (None for one not captured) and the exit
    status; `trouble` says why a run has no status."""

    stdout: bytes = None
    stderr: bytes = None
    status: int = None
    trouble: str = None


# The slow reader of a non-blocking pipe: a small piece at a time, with a
# pause between pieces, so that the tool fills the pipe many times over.
SLOW_PIECE = 512
SLOW_PAUSE_SECONDS = 0.002


class _SlowReader:
    """Reads a pipe to its end on a thread of its own, slower than a
    program writes it."""

    def __init__(self, descriptor):
        self.data = bytearray()
        self._descriptor = descriptor
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while piece := os.read(self._descriptor, SLOW_PIECE):
            self.data += piece
            time.sleep(SLOW_PAUSE_SECONDS)
        os.close(self._descriptor)

    def result(self, timeout):
        self._thread.join(timeout)
        return None if self._thread.is_alive() else bytes(self.data)


def _child_setup(stdout_closed, stderr_closed, unprivileged):
    def setup():
        if stdout_closed:
            os.close(1)
        if stderr_closed:
            os.close(2)
        if unprivileged:
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
    return setup


def start(command, cwd, env, stdout_to="pipe", stderr_to="pipe", unprivileged=False):
    """Runs `command` with standard input from /dev/null and waits for it.

    stdout_to: "pipe", "closed", "full" (/dev/full), "broken_pipe" (a
    pipe whose reading end is gone before the start) or "slow_nonblocking_pipe"
    (a pipe whose writing end is non-blocking, as some process managers
    leave it, read slower than the tool writes); stderr_to: "pipe" or
    "closed". `unprivileged` runs it as nobody.
    """
    # Descriptors of ours that the child gets as its standard output.
    opened = []
    slow_reader = None
    if stdout_to == "pipe":
        out = subprocess.PIPE
    elif stdout_to == "full":
        out = os.open("/dev/full", os.O_WRONLY)
        opened.append(out)
    elif stdout_to == "broken_pipe":
        reader, out = os.pipe()
        os.close(reader)
        opened.append(out)
    elif stdout_to == "slow_nonblocking_pipe":
        reader, out = os.pipe()
        os.set_blocking(out, False)
        opened.append(out)
        slow_reader = _SlowReader(reader)
    else:
        out = None
    err = subprocess.PIPE if stderr_to == "pipe" else None
    try:
        child = subprocess.Popen(
            command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
            preexec_fn=_child_setup(stdout_to == "closed", stderr_to == "closed", unprivileged))
    finally:
        for descriptor in opened:
            os.close(descriptor)
    try:
        stdout, stderr = child.communicate(timeout=HANG_GUARD_SECONDS)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        return Outcome(trouble="the run did not end (killed)")
    if slow_reader:
        stdout = slow_reader.result(HANG_GUARD_SECONDS)
        if stdout is None:
            return Outcome(trouble="the pipe was not closed after the run")
    return Outcome(stdout, stderr, child.returncode)


def _shows_no_sign_of_running(outcome):
    return (outcome.status == 1 and outcome.stdout == b"" and outcome.stderr == b""
            and not outcome.trouble)


def start_past_failed_starts(mode, start_run, tree_now):
    """`start_run()`, again while a start failed before the program ran.

    Under Wine a start can fail so, about once in many thousand starts: the
    loader cannot map the shared user data page at its fixed address
    (c0000018) and ends with status 1, having written nothing on either
    stream and changed no file (`tree_now()` gives what the run may change). The tool itself never
    ends with status 1 without a line on standard error, so such a run is
    started again, up to `mode.start_tries` runs in all, with a warning in
    pytest's summary; a run that did anything is never repeated, and one
    that fails so every time still fails. A native build is run once.
    """
    before = tree_now()
    for attempt in range(1, mode.start_tries + 1):
        outcome = start_run()
        if (attempt == mode.start_tries or not _shows_no_sign_of_running(outcome)
                or tree_now() != before):
            return outcome
        warnings.warn(f"{mode.name}: a run ended with status 1 and did nothing "
                      f"(run {attempt} of {mode.start_tries}); starting it again")
