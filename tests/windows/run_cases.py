#!/usr/bin/env python3
"""Runs the Windows cases of cases.py against a cross-built addkvqs.exe
under Wine.

Every case gets a fresh folder with the files it names, one run of the
tool (directly, through rawlaunch or through holdopen), and an exact
comparison of standard output, standard error, the exit status and every
file and folder it leaves.

  run_cases.py --list
  run_cases.py [--case NAME]... --wine-sh scripts/lib/wine.sh --prefix PREFIX \\
      --addkvqs addkvqs.exe --rawlaunch rawlaunch.exe --holdopen holdopen.exe \\
      --errtext errtext.exe

Without --case every case runs. Exits 1 when any case failed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The case table is read from the source tree, which stays as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from case_types import ABSENT, DIR, Args, Held, Raw, Text  # noqa: E402
from cases import CASES  # noqa: E402

# The locale the Windows programs run in: ANSI code page 1252, which the
# expected console bytes are written in, and UTF-8 file names on the Linux
# side.
WINE_LOCALE = "C.UTF-8"
CONSOLE_CODEC = "cp1252"

PLACEHOLDER = re.compile(r"\{(?:root|err\[(\d+)\])\}")
PLACEHOLDER_BYTES = re.compile(rb"\{(?:root|err\[(\d+)\])\}")


def windows_path(native):
    """Wine's drive Z: is the Linux root."""
    return "Z:" + native.replace("/", "\\")


class Wine:
    """Starts Windows programs in one prefix, through scripts/lib/wine.sh."""

    def __init__(self, wine_sh, prefix):
        self.wine_sh = wine_sh
        self.prefix = prefix

    def environment(self, search_dirs=()):
        env = dict(os.environ)
        env.pop("WINEPATH", None)
        env["WINE_LC_ALL"] = WINE_LOCALE
        if search_dirs:
            env["WINEPATH"] = ";".join(search_dirs)
        return env

    def run(self, program, args, cwd, search_dirs=()):
        return subprocess.run(["/bin/bash", self.wine_sh, "run", self.prefix, program, *args],
                              cwd=cwd, env=self.environment(search_dirs),
                              stdin=subprocess.DEVNULL, capture_output=True, check=False)


class Fill:
    """Fills the placeholders of one case's templates."""

    def __init__(self, wine, errtext, root):
        self.wine = wine
        self.errtext = errtext
        self.root = windows_path(root)
        self.texts = {}

    def error_text(self, code):
        if code not in self.texts:
            done = self.wine.run(self.errtext, [str(code)], cwd="/")
            if done.returncode != 0:
                raise RuntimeError(f"errtext {code} failed: {done.stderr!r}")
            self.texts[code] = done.stdout.decode("utf-8")
        return self.texts[code]

    def value(self, match):
        return self.root if match.group(1) is None else self.error_text(int(match.group(1)))

    def text(self, template):
        return PLACEHOLDER.sub(self.value, template)

    def bytes(self, template):
        return PLACEHOLDER_BYTES.sub(lambda m: self.value(m).encode(CONSOLE_CODEC), template)

    def console(self, expected):
        if isinstance(expected, bytes):
            return self.bytes(expected)
        return self.text(expected).encode(CONSOLE_CODEC)

    def content(self, content):
        if isinstance(content, Text):
            return content.render(self.text)
        return self.bytes(content)


def expected_tree(case):
    tree = dict(case.files)
    for path, content in case.changes.items():
        if content is ABSENT:
            tree.pop(path, None)
        else:
            tree[path] = content
    # Folders that hold something exist without being named.
    for path in list(tree):
        parent = os.path.dirname(path)
        while parent:
            tree.setdefault(parent, DIR)
            parent = os.path.dirname(parent)
    return tree


def make_tree(root, files, fill):
    for path in sorted(files):
        native = os.path.join(root, path)
        if files[path] is DIR:
            os.makedirs(native, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(native), exist_ok=True)
        with open(native, "wb") as out:
            out.write(fill.content(files[path]))


def read_tree(root):
    tree = {}
    for folder, dirs, names in os.walk(root):
        for name in dirs:
            tree[os.path.relpath(os.path.join(folder, name), root)] = DIR
        for name in names:
            native = os.path.join(folder, name)
            with open(native, "rb") as data:
                tree[os.path.relpath(native, root)] = data.read()
    return tree


def compare_trees(expected, actual):
    problems = []
    for path in sorted(set(expected) | set(actual)):
        want, got = expected.get(path, ABSENT), actual.get(path, ABSENT)
        if want != got:
            problems.append(f"{path}:\n    expected {want!r}\n    actual   {got!r}")
    return problems


class Tools:
    def __init__(self, options):
        # The runs start in the cases' folders.
        path = os.path.abspath
        self.wine = Wine(path(options.wine_sh), path(options.prefix))
        self.addkvqs = path(options.addkvqs)
        self.rawlaunch = path(options.rawlaunch)
        self.holdopen = path(options.holdopen)
        self.errtext = path(options.errtext)


def start(case, tools, work, root, fill):
    """Runs the tool the way the case says, from the case's current folder."""
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    # A folder of its own: the host lookup searches the program's folder
    # first.
    program = os.path.join(bin_dir, "addkvqs.exe")
    shutil.copy2(tools.addkvqs, program)
    cwd = os.path.normpath(os.path.join(root, case.cwd))
    search = [windows_path(os.path.join(root, d)) for d in case.search]
    run = case.run
    if isinstance(run, Args):
        return tools.wine.run(program, [fill.text(a) for a in run.args], cwd, search)

    command_file = os.path.join(work, "command_line.txt")
    with open(command_file, "wb") as out:
        out.write(fill.text(run.command_line).encode("utf-8"))
    launch = [windows_path(program), windows_path(command_file)]
    if isinstance(run, Raw):
        options = [] if run.stdout else ["--no-stdout"]
        return tools.wine.run(tools.rawlaunch, options + launch, cwd, search)
    if isinstance(run, Held):
        held = windows_path(os.path.join(root, run.path))
        return tools.wine.run(tools.holdopen, [held, run.access, run.share] + launch, cwd, search)
    raise TypeError(f"unknown way to start: {run!r}")


def run_case(case, tools):
    """Gives the list of differences; empty when the case passed."""
    work = os.path.realpath(tempfile.mkdtemp(prefix=f"addkvqs-win-{case.name}-"))
    # The raw command lines name folders unquoted.
    if any(c in work for c in ' \t"'):
        shutil.rmtree(work)
        raise RuntimeError(f"the temporary folder {work} holds a blank or a quote; "
                           "set TMPDIR to one that does not")
    root = os.path.join(work, "root")
    os.makedirs(root)
    fill = Fill(tools.wine, tools.errtext, root)
    make_tree(root, case.files, fill)
    expected = {path: (content if content is DIR else fill.content(content))
                for path, content in expected_tree(case).items()}

    done = start(case, tools, work, root, fill)

    problems = []
    for stream, want, got in (("stdout", fill.console(case.stdout), done.stdout),
                              ("stderr", fill.console(case.stderr), done.stderr)):
        if want != got:
            problems.append(f"{stream}:\n    expected {want!r}\n    actual   {got!r}")
    if done.returncode != case.exit_status:
        problems.append(f"exit status: expected {case.exit_status}, actual {done.returncode}")
    problems += compare_trees(expected, read_tree(root))
    if problems:
        problems.append(f"(folder kept: {work})")
    else:
        shutil.rmtree(work)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the case names and stop")
    parser.add_argument("--case", action="append", default=[], help="run only this case")
    for tool in ("wine-sh", "prefix", "addkvqs", "rawlaunch", "holdopen", "errtext"):
        parser.add_argument(f"--{tool}")
    options = parser.parse_args()

    by_name = {case.name: case for case in CASES}
    if len(by_name) != len(CASES):
        parser.error("two cases share a name")
    if options.list:
        print("\n".join(by_name))
        return 0
    missing = [n for n in ("wine_sh", "prefix", "addkvqs", "rawlaunch", "holdopen", "errtext")
               if not getattr(options, n)]
    if missing:
        parser.error("missing: " + ", ".join("--" + n.replace("_", "-") for n in missing))
    unknown = [name for name in options.case if name not in by_name]
    if unknown:
        parser.error("no such case: " + ", ".join(unknown))

    tools = Tools(options)
    selected = [by_name[name] for name in options.case] if options.case else CASES
    failed = 0
    for case in selected:
        problems = run_case(case, tools)
        print(f"{'FAIL' if problems else 'PASS'} {case.name}")
        for problem in problems:
            print("  " + problem)
        failed += bool(problems)
    if len(selected) > 1:
        print(f"{len(selected) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
