"""The cases only a Windows build has (tests/windows/cases.py), run under
Wine against the build under test.

Every case gets a fresh folder with the files it names, one run of the
tool (directly, through rawlaunch or through holdopen), and an exact
comparison of standard output, standard error, the exit status and every
file and folder it leaves, and of the number of names of the files a case
counts them for.
"""

import os

import pytest

import launch
from case_types import ABSENT, DIR, Args, HardLink, Held, Raw, Text
from cases import CASES
from diffs import run_diff, tree_diff
from templates import Filler
from trees import DIR_ENTRY, create, file_entry, snapshot

# The cases name no locale: they run in the mode's default one, C.UTF-8,
# whose ANSI code page, 1252, their bytes and console texts are written in.
CASE_ENV = {}


def content_bytes(content, filler):
    if isinstance(content, Text):
        return content.render(filler)
    return filler.bytes(content, filler.mode.ansi_codec(CASE_ENV))


def console_bytes(expected, filler):
    if isinstance(expected, bytes):
        return filler.bytes(expected, filler.mode.ansi_codec(CASE_ENV))
    # A character the code page lacks is a mistake in the table.
    return filler.mode.console_bytes(filler.text(expected), CASE_ENV, errors="strict")


def expected_tree(case, filler):
    """`files` with `changes` applied; folders that hold something exist
    without being named."""
    tree = dict(case.files)
    for path, content in case.changes.items():
        if content is ABSENT:
            tree.pop(path, None)
        else:
            tree[path] = content
    # A second name left in place holds what its file holds afterwards.
    for path, content in list(tree.items()):
        if isinstance(content, HardLink):
            tree[path] = tree[content.other]
    for path in list(tree):
        parent = os.path.dirname(path)
        while parent:
            tree.setdefault(parent, DIR)
            parent = os.path.dirname(parent)
    return {os.path.normpath(path): DIR_ENTRY if content is DIR
            else file_entry(content_bytes(content, filler))
            for path, content in tree.items()}


def make_read_only(case, root):
    for path in case.read_only:
        os.chmod(os.path.join(root, path), 0o444)


def link_diff(case, root):
    """The files whose number of names is not the one the case expects."""
    report = []
    for path, want in sorted(case.links.items()):
        try:
            got = os.lstat(os.path.join(root, path)).st_nlink
        except FileNotFoundError:
            got = 0
        if got != want:
            report.append(f"  {path}: {got} names, should have {want}")
    return report


def start(case, mode, work, root, filler, raw_launch, held_launch):
    """Runs the tool the way the case says, from the case's current folder."""
    cwd = os.path.normpath(os.path.join(root, case.cwd))
    search = [os.path.join(root, d) for d in case.search]
    run = case.run
    if isinstance(run, Args):
        return launch.start(mode.command(mode.tool, [filler.text(a) for a in run.args]), cwd,
                            mode.environment(CASE_ENV, cwd, search))
    command_line = filler.text(run.command_line)
    if isinstance(run, Raw):
        return raw_launch(command_line, work=work, cwd=cwd, path_dirs=search, stdout=run.stdout)
    if isinstance(run, Held):
        return held_launch(os.path.join(root, run.path), run.access, run.share, command_line,
                           work=work, cwd=cwd, path_dirs=search)
    raise TypeError(f"unknown way to start: {run!r}")


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
def test_windows_case(case, mode, run_dir, request):
    if mode.family != "wine":
        pytest.skip("a case of the Windows build")
    # Only the launches a case needs are asked for: they need the Windows
    # tools.
    raw_launch = request.getfixturevalue("raw_launch") if isinstance(case.run, Raw) else None
    held_launch = request.getfixturevalue("held_launch") if isinstance(case.run, Held) else None
    work = run_dir(f"win-{case.name}")
    root = os.path.join(work, "root")
    os.makedirs(root)
    filler = Filler(mode, root)
    create(root, sorted(case.files.items()), lambda content: content_bytes(content, filler))
    make_read_only(case, root)
    want_tree = expected_tree(case, filler)
    want_out = console_bytes(case.stdout, filler)
    want_err = console_bytes(case.stderr, filler)

    outcome = launch.start_past_failed_starts(
        mode, lambda: start(case, mode, work, root, filler, raw_launch, held_launch),
        lambda: snapshot(root))

    report = run_diff(outcome, case.exit_status, want_out, want_err)
    if not outcome.trouble:
        report += tree_diff(want_tree, snapshot(root), mode.check_permissions)
        report += link_diff(case, root)
    if report:
        pytest.fail("\n".join([f"in {work}:"] + report), pytrace=False)
