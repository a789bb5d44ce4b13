#!/usr/bin/env python3
"""Runs the end-to-end scenario table against a built addkvqs.

Every scenario gets a fresh directory, the files it describes, one run of the
real binary, and an exact comparison of standard output, standard error, the
exit status and every file of the directory (bytes, links, and on POSIX the
permission bits) with what the scenario expects.

  run_e2e.py --binary build/addkvqs
  run_e2e.py --mode wine --binary build-win64/addkvqs.exe \\
             --wine-prefix /tmp/prefix --errtext-helper errtext.exe

Prints one line per scenario and a closing "N passed, M failed"; exits 1
when any scenario failed.
"""

import argparse
import difflib
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from modes import PosixMode, WineMode  # noqa: E402
from scenario_dsl import (  # noqa: E402
    ABSENT, DIR, FIFO, Before, HardLink, Symlink, render_content, render_text)
from scenarios import SCENARIOS  # noqa: E402

# The tool ends after one quick pass over a directory; this only keeps a
# run that hangs (a FIFO read, say) from stopping the whole suite.
HANG_GUARD_SECONDS = 120
NOBODY = 65534


class Context:
    """Fills the placeholders of one scenario's templates for one mode."""

    def __init__(self, mode, root, long_rel=None, name=None, listings=None):
        self.mode = mode
        self.root = root
        self.long_rel = long_rel
        self.name = name
        self.listings = {} if listings is None else listings

    def with_name(self, name):
        return Context(self.mode, self.root, self.long_rel, name, self.listings)

    def native(self, rel):
        return os.path.normpath(os.path.join(self.root, rel))

    def listing(self, rel):
        # Read once, before the run, so that it is the order the tool meets.
        if rel not in self.listings:
            self.listings[rel] = self.mode.listing(self.native(rel))
        return self.listings[rel]

    def lookup(self, key, arg):
        tool_root = self.mode.tool_path(self.root)
        if key == "dir":
            return tool_root
        if key == "DIR":
            return tool_root.upper()
        if key == "base":
            return os.path.basename(self.root)
        if key == "sep":
            return self.mode.sep
        if key == "long" and self.long_rel is not None:
            return self.mode.tool_path(self.native(self.long_rel))
        if key == "name" and self.name is not None:
            return self.name
        if key == "errtext":
            return self.mode.error_text(arg)
        if key == "errcode":
            return str(self.mode.error_code(arg))
        raise KeyError(f"unknown placeholder {{{key}}}")


class KeyContext(Context):
    """File names in the table: {long} there is the path below the root."""

    def lookup(self, key, arg):
        if key == "long" and self.long_rel is not None:
            return self.long_rel
        raise KeyError(f"placeholder {{{key}}} cannot stand in a file name")


def long_relative_path(mode, root, length):
    """A path below `root` whose full form, as the tool writes it, has
    exactly `length` characters; no component is longer than 99."""
    remaining = length - len(mode.tool_path(root)) - 1
    if remaining < 1:
        raise ValueError(f"the scenario directory is already longer than {length}")
    parts = []
    while remaining > 100:
        parts.append("l" * 99)
        remaining -= 100
    parts.append("m" * remaining)
    return "/".join(parts)


# ---------------------------------------------------------------- the tree


def read_bytes(path, bits):
    """A file's bytes, also of one a scenario made unreadable to its owner."""
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except PermissionError:
        os.chmod(path, bits | stat.S_IRUSR)
        try:
            with open(path, "rb") as handle:
                return handle.read()
        finally:
            os.chmod(path, bits)


def snapshot(root):
    """Every entry below `root`: (kind, content, permission bits)."""
    tree = {}
    for parent, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(parent, name)
            rel = os.path.relpath(path, root)
            info = os.lstat(path)
            bits = stat.S_IMODE(info.st_mode)
            if stat.S_ISLNK(info.st_mode):
                tree[rel] = ("link", os.readlink(path), None)
            elif stat.S_ISDIR(info.st_mode):
                tree[rel] = ("dir", None, bits)
            elif stat.S_ISFIFO(info.st_mode):
                tree[rel] = ("fifo", None, bits)
            elif stat.S_ISREG(info.st_mode):
                tree[rel] = ("file", read_bytes(path, bits), bits)
            else:
                tree[rel] = ("other", None, bits)
        # Links to directories are entries, not places to descend into.
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(parent, d))]
    return tree


def create_files(scenario, ctx, key_ctx):
    for key, what in scenario.get("files", {}).items():
        path = ctx.native(render_text(key, key_ctx))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if what is DIR:
            os.makedirs(path, exist_ok=True)
        elif what is FIFO:
            os.mkfifo(path, 0o644)
        elif isinstance(what, Symlink):
            os.symlink(what.target, path)
        elif isinstance(what, HardLink):
            os.link(ctx.native(what.other), path)
        else:
            with open(path, "wb") as handle:
                handle.write(render_content(what, ctx))
            os.chmod(path, 0o644)
    for key, bits in scenario.get("chmod", {}).items():
        os.chmod(ctx.native(render_text(key, key_ctx)), bits)


def expected_tree(scenario, before, ctx, key_ctx):
    tree = dict(before)
    for key, what in scenario.get("after", {}).items():
        rel = os.path.normpath(render_text(key, key_ctx))
        if what is ABSENT:
            tree.pop(rel, None)
        elif isinstance(what, Before):
            tree[rel] = before[os.path.normpath(render_text(what.path, key_ctx))]
        else:
            old = before.get(rel)
            bits = old[2] if old and old[0] == "file" else None
            tree[rel] = ("file", render_content(what, ctx), bits)
    return tree


# ---------------------------------------------------------------- one run


def child_setup(stdout_closed, stderr_closed, drop_privileges):
    def setup():
        if stdout_closed:
            os.close(1)
        if stderr_closed:
            os.close(2)
        if drop_privileges:
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
    return setup


def run_tool(mode, scenario, ctx, key_ctx):
    """Runs the binary; returns (stdout bytes or None, stderr bytes or None,
    exit status or a text saying why there is none)."""
    def native(rel):
        return ctx.native(render_text(rel, key_ctx))
    native_cwd = native(scenario.get("cwd", "."))
    native_pwd = native(scenario["pwd"]) if "pwd" in scenario else native_cwd
    path_dirs = [native(d) for d in scenario.get("path", [])]
    env = mode.environment(scenario.get("env", {}), native_pwd, path_dirs)
    args = [render_text(a, ctx) for a in scenario.get("args", [])]

    stdout_to = scenario.get("stdout_to", "pipe")
    stderr_to = scenario.get("stderr_to", "pipe")
    drop = bool(scenario.get("unprivileged")) and os.geteuid() == 0
    if drop and not mode.can_drop_privileges():
        return None, None, "this scenario needs to run without root rights, which this mode cannot"

    # Descriptors of ours that the child gets as its standard output.
    opened = []
    if stdout_to == "pipe":
        out = subprocess.PIPE
    elif stdout_to == "full":
        out = os.open("/dev/full", os.O_WRONLY)
        opened.append(out)
    elif stdout_to == "broken_pipe":
        # Nobody will ever read: the reading end is gone before the start.
        reader, out = os.pipe()
        os.close(reader)
        opened.append(out)
    else:
        out = None
    err = subprocess.PIPE if stderr_to == "pipe" else None
    try:
        child = subprocess.Popen(
            mode.command(args), cwd=native_cwd, env=env, stdin=subprocess.DEVNULL,
            stdout=out, stderr=err,
            preexec_fn=child_setup(stdout_to == "closed", stderr_to == "closed", drop))
    finally:
        for descriptor in opened:
            os.close(descriptor)
    try:
        stdout, stderr = child.communicate(timeout=HANG_GUARD_SECONDS)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        return None, None, "the run did not end (killed)"
    return stdout, stderr, child.returncode


# ---------------------------------------------------------------- diffs


def escaped_lines(data):
    if data is None:
        return ["(nothing captured)"]
    lines = data.splitlines(keepends=True) or [b""]
    return [repr(line)[2:-1] for line in lines]


def byte_diff(label, expected, actual):
    offset = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
                  min(len(expected), len(actual)))
    report = [f"  {label}: differs from byte {offset} "
              f"(expected {len(expected)} bytes, got {len(actual)})"]
    for line in difflib.unified_diff(escaped_lines(expected), escaped_lines(actual),
                                     "expected", "actual", lineterm="", n=2):
        report.append("    " + line)
    return report


def describe(node):
    kind, content, bits = node
    text = kind if bits is None else f"{kind} {bits:o}"
    if kind == "link":
        text += f" -> {content}"
    elif kind == "file":
        text += f" {content[:60]!r}{'...' if len(content) > 60 else ''}"
    return text


def tree_diff(expected, actual, check_permissions):
    report = []
    for rel in sorted(set(expected) | set(actual)):
        want, got = expected.get(rel), actual.get(rel)
        shown = rel.encode("utf-8", "surrogateescape")
        shown = repr(shown)[2:-1]
        if want is None:
            report.append(f"  {shown}: should not exist, is {describe(got)}")
        elif got is None:
            report.append(f"  {shown}: missing, should be {describe(want)}")
        elif want[0] != got[0] or (want[0] == "link" and want[1] != got[1]):
            report.append(f"  {shown}: is {describe(got)}, should be {describe(want)}")
        elif want[0] == "file" and want[1] != got[1]:
            report += byte_diff(shown, want[1], got[1])
        elif check_permissions and want[2] is not None and want[2] != got[2]:
            report.append(f"  {shown}: permission bits {got[2]:o}, should be {want[2]:o}")
    return report


# ---------------------------------------------------------------- a scenario


def run_scenario(mode, scenario, root):
    """Returns the lines that describe what went wrong; empty on success."""
    os.makedirs(root)
    long_rel = None
    if "long_dir" in scenario:
        long_rel = long_relative_path(mode, root, scenario["long_dir"])
    ctx = Context(mode, root, long_rel)
    key_ctx = KeyContext(mode, root, long_rel)
    create_files(scenario, ctx, key_ctx)

    before = snapshot(root)
    env = scenario.get("env", {})
    want_out = mode.console_bytes(render_text(scenario.get("stdout", ""), ctx), env)
    want_err = mode.console_bytes(render_text(scenario.get("stderr", ""), ctx), env)
    want_status = scenario.get("status", 0)
    want_tree = expected_tree(scenario, before, ctx, key_ctx)

    stdout, stderr, status = run_tool(mode, scenario, ctx, key_ctx)
    if isinstance(status, str):
        return [f"  {status}"]
    report = []
    if status != want_status:
        report.append(f"  exit status {status}, should be {want_status}")
    if scenario.get("stdout_to", "pipe") == "pipe" and stdout != want_out:
        report += byte_diff("stdout", want_out, stdout)
    if scenario.get("stderr_to", "pipe") == "pipe" and stderr != want_err:
        report += byte_diff("stderr", want_err, stderr)
    report += tree_diff(want_tree, snapshot(root), mode.check_permissions)
    return report


def make_writable(root):
    """Undoes the scenarios' read-only directories so the tree can go."""
    for parent, dirs, _ in os.walk(root):
        for name in dirs:
            path = os.path.join(parent, name)
            if not os.path.islink(path):
                os.chmod(path, 0o755)
    os.chmod(root, 0o755)


def make_mode(options):
    if options.mode == "posix":
        return PosixMode(options.binary)
    if options.wine_launcher:
        launcher = options.wine_launcher.split()
    else:
        if not options.wine_prefix:
            sys.exit("run_e2e.py: --mode wine needs --wine-prefix or --wine-launcher")
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              "..", "..", "scripts", "lib", "wine.sh")
        launcher = ["bash", os.path.normpath(script), "run", options.wine_prefix]
    return WineMode(options.binary, launcher, options.errtext_helper)


def parse_options(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True, help="the addkvqs binary to test")
    parser.add_argument("--mode", choices=("posix", "wine"), default="posix")
    parser.add_argument("--filter", default="", help="run only scenarios whose name holds this")
    parser.add_argument("--keep", action="store_true", help="keep the scenario directories")
    parser.add_argument("--wine-prefix", help="the Wine prefix to run in (wine mode)")
    parser.add_argument("--wine-launcher",
                        help="command that runs a Windows program, instead of scripts/lib/wine.sh")
    parser.add_argument("--errtext-helper",
                        help="Windows program printing the system text of an error code")
    return parser.parse_args(argv)


def main(argv):
    options = parse_options(argv)
    mode = make_mode(options)
    # Scenario directories must be open to the ordinary user some runs use.
    os.umask(0o022)
    # Readable by all, so that a scenario can run the tool as another user.
    base = os.path.realpath(tempfile.mkdtemp(prefix="addkvqs-e2e-"))
    os.chmod(base, 0o755)
    passed = failed = 0
    try:
        mode.prepare(os.path.join(base, "private"))
        for number, scenario in enumerate(SCENARIOS, 1):
            name = scenario["name"]
            if options.filter not in name:
                continue
            if mode.name not in scenario.get("modes", ("posix", "wine")):
                print(f"n/a   {name} (not for {mode.name})")
                continue
            # A blank and capital letters in every path, as in "C:\Program Files".
            root = os.path.join(base, f"Case {number:03d}")
            try:
                report = run_scenario(mode, scenario, root)
            except Exception as error:  # a scenario that cannot even be set up fails
                report = [f"  could not run: {type(error).__name__}: {error}"]
            if report:
                failed += 1
                print(f"FAIL  {name}")
                print("\n".join(report))
            else:
                passed += 1
                print(f"ok    {name}")
            sys.stdout.flush()
    finally:
        if options.keep:
            print(f"scenario directories kept in {base}")
        else:
            make_writable(base)
            shutil.rmtree(base, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
