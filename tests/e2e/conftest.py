"""The end-to-end suite's options and fixtures.

Every test runs one real build of the tool in a fresh directory and
compares standard output, standard error, the exit status and every file
byte for byte. The build and the way it runs come from the command line:

  --binary PATH         the addkvqs binary to test
  --mode MODE           posix (the native build, run directly), wine64 or
                        wine32 (a Windows build of that width, under Wine)
  --wine-prefix DIR     the Wine prefix to run in (Wine modes)
  --wine-launcher CMD   a command that runs a Windows program, instead of
                        scripts/lib/wine.sh run PREFIX
  --windows-tools DIR   the folder of the Windows build's rawlaunch.exe,
                        holdopen.exe and errtext.exe
  --keep-dirs           keep every run's directory (those of failed tests
                        are always kept)
  --counts-file PATH    write "PASSED FAILED EXIT_STATUS" there at the end,
                        for scripts/test's closing total
"""

import os
import shlex
import sys
import tempfile

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
# The Windows case table lives with the Windows tools; it is read from the
# source tree, which stays as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "windows"))

import launch  # noqa: E402
from modes import PosixMode, WineMode, pe_machine_bits, wine_launcher  # noqa: E402
from trees import remove_tree  # noqa: E402

MODE_BITS = {"posix": None, "wine64": 64, "wine32": 32}
WINDOWS_TOOLS = ("rawlaunch", "holdopen", "errtext")


def pytest_addoption(parser):
    group = parser.getgroup("addkvqs", "running a build of addkvqs")
    group.addoption("--binary", help="the addkvqs binary to test")
    group.addoption("--mode", choices=tuple(MODE_BITS), default="posix",
                    help="posix: the native build; wine64, wine32: a Windows build under Wine")
    group.addoption("--wine-prefix", help="the Wine prefix to run in (Wine modes)")
    group.addoption("--wine-launcher",
                    help="command that runs a Windows program, instead of scripts/lib/wine.sh")
    group.addoption("--windows-tools",
                    help="folder of the Windows build's rawlaunch.exe, holdopen.exe, errtext.exe")
    group.addoption("--keep-dirs", action="store_true",
                    help="keep the directory of every run, not only of failed ones")
    group.addoption("--counts-file", help='write "PASSED FAILED EXIT_STATUS" to this file')


def pytest_configure(config):
    option = config.option
    if option.help or option.collectonly or option.showfixtures or option.markers:
        return
    if not option.binary:
        raise pytest.UsageError("--binary is required: the addkvqs binary to test")
    if not os.path.isfile(option.binary):
        raise pytest.UsageError(f"--binary {option.binary}: no such file")
    bits = pe_machine_bits(option.binary)
    if bits != MODE_BITS[option.mode]:
        kind = f"a {bits}-bit Windows program" if bits else "no Windows program"
        raise pytest.UsageError(f"--mode {option.mode}, but {option.binary} is {kind}")
    if bits and not (option.wine_prefix or option.wine_launcher):
        raise pytest.UsageError(f"--mode {option.mode} needs --wine-prefix or --wine-launcher")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Kept on the test, so that its directory stays when it failed.
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"report_{report.when}", report)


def pytest_sessionfinish(session, exitstatus):
    path = session.config.option.counts_file
    # Parallel workers report to the controlling process, which writes it.
    if not path or hasattr(session.config, "workerinput"):
        return
    stats = session.config.pluginmanager.get_plugin("terminalreporter").stats
    passed = len(stats.get("passed", []))
    failed = len(stats.get("failed", [])) + len(stats.get("error", []))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as counts:
        counts.write(f"{passed} {failed} {int(exitstatus)}\n")


class Workspace:
    """The session's own directory: the tool's copy in private/bin, and a
    directory of every run beside it."""

    def __init__(self, keep):
        # Run directories must be open to the ordinary user some runs use.
        os.umask(0o022)
        self.base = os.path.realpath(tempfile.mkdtemp(prefix="addkvqs-e2e-"))
        os.chmod(self.base, 0o755)
        # The raw command lines of the Windows cases name folders unquoted.
        if any(c in self.base for c in ' \t"'):
            pytest.fail(f"the temporary directory {self.base} holds a blank or a quote; set "
                        "TMPDIR to one that does not", pytrace=False)
        self.private = os.path.join(self.base, "private")
        self.keep = keep
        self.kept = []

    def close(self):
        if not (self.keep or self.kept):
            remove_tree(self.base)


@pytest.fixture(scope="session")
def workspace(request):
    space = Workspace(request.config.option.keep_dirs)
    yield space
    space.close()


def _tool_folder(request):
    folder = request.config.option.windows_tools
    return os.path.abspath(folder) if folder else None


@pytest.fixture(scope="session")
def mode(request, workspace):
    """The build under test and how it runs (modes.py)."""
    option = request.config.option
    bits = MODE_BITS[option.mode]
    if bits is None:
        chosen = PosixMode(option.binary)
    else:
        launcher = (shlex.split(option.wine_launcher) if option.wine_launcher
                    else wine_launcher(os.path.abspath(option.wine_prefix)))
        folder = _tool_folder(request)
        errtext = os.path.join(folder, "errtext.exe") if folder else None
        chosen = WineMode(option.binary, bits, launcher, errtext)
    chosen.prepare(workspace.private)
    return chosen


@pytest.fixture
def run_dir(request, workspace):
    """Makes the directory of this test's run below the workspace and gives
    its path; it goes when the test is over, unless the test failed."""
    made = []

    def make(name):
        path = os.path.join(workspace.base, name)
        os.makedirs(path)
        made.append(path)
        return path

    yield make
    failed = any(getattr(getattr(request.node, f"report_{when}", None), "failed", False)
                 for when in ("setup", "call"))
    for path in made:
        if failed:
            workspace.kept.append(path)
        elif not workspace.keep:
            remove_tree(path)


class WindowsTools:
    """The small Windows programs some runs start the tool through."""

    def __init__(self, folder):
        self.paths = {tool: os.path.join(folder, f"{tool}.exe") for tool in WINDOWS_TOOLS}
        missing = [path for path in self.paths.values() if not os.path.isfile(path)]
        if missing:
            pytest.fail(f"--windows-tools {folder}: missing {', '.join(missing)}", pytrace=False)

    def __getattr__(self, tool):
        try:
            return self.paths[tool]
        except KeyError:
            raise AttributeError(tool) from None


@pytest.fixture(scope="session")
def windows_tools(request, mode):
    if mode.family != "wine":
        pytest.skip("the Windows tools run under Wine only")
    folder = _tool_folder(request)
    if folder is None:
        pytest.fail("no --windows-tools given: the folder of rawlaunch.exe, holdopen.exe and "
                    "errtext.exe", pytrace=False)
    return WindowsTools(folder)


def _write_command_line(work, command_line):
    # The launchers read it in UTF-8, byte for byte.
    path = os.path.join(work, "command_line.txt")
    with open(path, "wb") as out:
        out.write(command_line.encode("utf-8"))
    return path


@pytest.fixture
def raw_launch(mode, windows_tools):
    """Starts the tool through rawlaunch.exe with exactly `command_line`,
    which no shell or launcher on the way could keep as written; with
    stdout=False the tool has no standard output handle at all. The
    command line is kept in the folder `work`."""
    def start(command_line, *, work, cwd, path_dirs=(), stdout=True):
        command_file = _write_command_line(work, command_line)
        args = ([] if stdout else ["--no-stdout"]) + [mode.tool_path(mode.tool),
                                                      mode.tool_path(command_file)]
        return launch.start(mode.command(windows_tools.rawlaunch, args), cwd,
                            mode.environment({}, cwd, list(path_dirs)))
    return start


@pytest.fixture
def held_launch(mode, windows_tools):
    """Starts the tool through holdopen.exe with exactly `command_line`
    while the file `held` is open with the given access (r, w, rw) and
    sharing (none, or letters of r, w, d), from before the start to after
    the end."""
    def start(held, access, share, command_line, *, work, cwd, path_dirs=()):
        command_file = _write_command_line(work, command_line)
        args = [mode.tool_path(held), access, share, mode.tool_path(mode.tool),
                mode.tool_path(command_file)]
        return launch.start(mode.command(windows_tools.holdopen, args), cwd,
                            mode.environment({}, cwd, list(path_dirs)))
    return start
