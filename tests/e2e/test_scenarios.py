"""Every scenario of scenarios.py, run against the build under test.

A scenario gets a fresh directory, the files it describes, one run of the
real binary, and an exact comparison of standard output, standard error,
the exit status and every entry of the directory (bytes, links, and on
POSIX the permission bits) with what it expects.
"""

import os

import pytest

import launch
from contents import render_content
from diffs import run_diff, tree_diff
from scenario_dsl import ABSENT, Before
from scenarios import SCENARIOS
from templates import Filler, NameFiller
from trees import create, snapshot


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


def create_files(scenario, filler, names):
    files = scenario.get("files", {})
    create(filler.root, [(names.text(key), what) for key, what in files.items()],
           lambda content: render_content(content, filler))
    for key, bits in scenario.get("chmod", {}).items():
        os.chmod(filler.native(names.text(key)), bits)


def expected_tree(scenario, before, filler, names):
    """The tree before the run with the scenario's `after` applied."""
    tree = dict(before)
    for key, what in scenario.get("after", {}).items():
        rel = os.path.normpath(names.text(key))
        if what is ABSENT:
            tree.pop(rel, None)
        elif isinstance(what, Before):
            tree[rel] = before[os.path.normpath(names.text(what.path))]
        else:
            old = before.get(rel)
            bits = old[2] if old and old[0] == "file" else None
            tree[rel] = ("file", render_content(what, filler), bits)
    return tree


def run_tool(mode, scenario, filler, names):
    def native(rel):
        return filler.native(names.text(rel))
    native_cwd = native(scenario.get("cwd", "."))
    native_pwd = native(scenario["pwd"]) if "pwd" in scenario else native_cwd
    path_dirs = [native(d) for d in scenario.get("path", [])]
    env = mode.environment(scenario.get("env", {}), native_pwd, path_dirs)
    args = [filler.text(a) for a in scenario.get("args", [])]
    return launch.start(mode.command(mode.tool, args), native_cwd, env,
                        stdout_to=scenario.get("stdout_to", "pipe"),
                        stderr_to=scenario.get("stderr_to", "pipe"),
                        unprivileged=bool(scenario.get("unprivileged")) and os.geteuid() == 0)


def run_scenario(mode, scenario, root):
    """Gives the lines that describe what went wrong; empty on success."""
    long_rel = None
    if "long_dir" in scenario:
        long_rel = long_relative_path(mode, root, scenario["long_dir"])
    filler = Filler(mode, root, long_rel)
    names = NameFiller(mode, root, long_rel)
    create_files(scenario, filler, names)

    # Everything expected is filled in before the run: the listings it
    # reads are then the order the tool meets.
    before = snapshot(root)
    env = scenario.get("env", {})
    want_out = mode.console_bytes(filler.text(scenario.get("stdout", "")), env)
    want_err = mode.console_bytes(filler.text(scenario.get("stderr", "")), env)
    want_tree = expected_tree(scenario, before, filler, names)

    outcome = launch.start_past_failed_starts(
        mode, lambda: run_tool(mode, scenario, filler, names), lambda: snapshot(root))
    captured = scenario.get("stdout_to", "pipe") in ("pipe", "slow_nonblocking_pipe")
    report = run_diff(outcome, scenario.get("status", 0),
                      want_out if captured else None,
                      want_err if scenario.get("stderr_to", "pipe") == "pipe" else None)
    if outcome.trouble:
        return report
    return report + tree_diff(want_tree, snapshot(root), mode.check_permissions)


@pytest.mark.parametrize("number,scenario", list(enumerate(SCENARIOS, 1)),
                         ids=[scenario["name"] for scenario in SCENARIOS])
def test_scenario(number, scenario, mode, run_dir):
    if mode.family not in scenario.get("modes", ("posix", "wine")):
        pytest.skip(f"not for {mode.family}")
    if scenario.get("unprivileged") and os.geteuid() == 0 and not mode.can_drop_privileges():
        pytest.fail("this scenario needs to run without root rights, which this mode cannot",
                    pytrace=False)
    # A blank and capital letters in every path, as in "C:\Program Files".
    root = run_dir(f"Case {number:03d}")
    report = run_scenario(mode, scenario, root)
    if report:
        pytest.fail("\n".join([f"in {root}:"] + report), pytrace=False)
