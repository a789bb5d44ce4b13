#!/usr/bin/env python3
"""Times addkvqs as a whole process next to the I/O floor of the same input.

For every size and encoding the runner generates a case (N kvq files, H
history lines, a share of the files listed already), has the system write
it to disk, so that the writing back of N new files overlaps with no timed
run and no flush that a run makes, and then times the tool
and its floors alternately: the median wall time of several runs of each,
with the tool's standard output going to a file and a fresh copy of the
history file before every run, since the tool rewrites it. After every run
of the tool its standard output, KVR.HST and KVR.HST.BAK must be exactly the
bytes the generator expects for the order in which the system lists the
directory.

The floors are what any program must at least do for the same input, done
with standard tools, and each of their parts is timed on its own too:
  read     cat KVR.HST >/dev/null
  list     ls -f DIR >/dev/null
  write    cat KVR.HST new-lines >DIR/KVR.~ST
  console  the run's console bytes written 128 bytes at a time, as the
           tool's console rules fix for a file or a pipe (dd ibs=1M obs=128:
           it reads a mebibyte at a time, so that its writes are what it adds)
  durable  the new file flushed, the old one linked as the backup, the new
           one renamed over it and the directory flushed (sync, ln, mv, sync)
"floor+console" is read, list, write and console in one shell; "+durable"
adds the durable part. No change in the tool can take away what these cost.

With --windows-build the Windows builds are timed too, under Wine in one
prefix whose server is kept running, so that the figures are of the programs
and not of Wine's start-up. Their floor is win32_floor.cpp, built by the same
toolchain: it reads KVR.HST whole, lists *.kvq with FindFirstFileW and
FindNextFileW, writes the console bytes 128 at a time with WriteFile, writes
and flushes KVR.~ST (FlushFileBuffers) and has ReplaceFileW put it in place
with the backup. It starts as the tool does and pays the same start-up. The
same program with --with-lookups is timed too, and shown beside it: it also
makes, for every file listed, the lookups that the tool's comparison of paths
makes for a file and for a history entry (GetFullPathNameW, and
CharLowerBuffW, found where the tool finds it), so that the table
tells how much of the tool's time over the floor those calls take. The
targets stay against the floor without them. The tool and the floors
alternate, and every run of the tool is checked as a native run is, against
the order in which Wine lists the directory.

It changes no setting of the machine unless asked: --hold-off-page-reporting
holds the kernel's free page reporting off while it times, where the kernel
has it and this process may set it (see PAGE_REPORTING_DELAY), and puts the
old delay back at the end. The machine line of the results says which.

It prints a table, checks the targets and draws the scaling as an SVG with
gnuplot. --smoke runs the same at tiny sizes into a scratch folder, without
the targets, so that the tests keep the benchmark working.
"""

import argparse
import contextlib
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
MIB = 1024 * 1024
GNU_TIME = "/usr/bin/time"
PARTS = {
    "read": 'cat "$1" >/dev/null',
    "list": 'ls -f "$2" >/dev/null',
    "write": 'cat "$1" "$3" >"$4"',
    "console": 'dd if="$5" of="$6" ibs=1M obs=128 status=none',
    # After the write: flush the new file, link the old one as the backup,
    # rename the new one over it, flush the directory.
    "durable": 'sync "$4"; ln -f "$1" "$1.BAK"; mv -f "$4" "$1"; sync "$2"',
}
FLOORS = {
    "floor+console": "; ".join(PARTS[p] for p in ("read", "list", "write", "console")),
    "floor+console+durable": "; ".join(
        PARTS[p] for p in ("read", "list", "write", "console", "durable")),
}
# The durable part alone needs a file to flush: it is timed with the write.
PART_SCRIPTS = {
    "read": PARTS["read"],
    "list": PARTS["list"],
    "write": PARTS["write"],
    "console": PARTS["console"],
    "write+durable": PARTS["write"] + "; " + PARTS["durable"],
}

# The targets, checked on every encoding at these sizes.
TARGET_SIZES = (100000, 1000000)
TARGET_DURABLE_RATIO = 1.2
TARGET_SCALING = 11.0
# The Windows builds' targets against their floor, by size.
WINDOWS_TARGET_RATIOS = {10000: 1.3, 100000: 1.2}
WINE_SH = os.path.join(os.path.dirname(BENCH_DIR), "scripts", "lib", "wine.sh")
RSS_FACTOR = 2
RSS_ALLOWANCE = 16 * MIB
# A virtual machine's kernel may hand memory that stays free for a moment
# back to its host (free page reporting); the first touch of such memory
# then costs 10 µs or more a page, many times what it costs otherwise, and
# a program's place in the round decides whether its memory is such memory.
# With --hold-off-page-reporting the kernel is asked to wait this long
# before it reports while the benchmark runs, and the wait it had is put
# back at the end. A report it has already planned then comes at most this
# long after the benchmark; a run killed before the end, other than by
# Ctrl-C, leaves this wait set.
PAGE_REPORTING_DELAY = "/sys/module/page_reporting/parameters/page_reporting_delay_ms"
HELD_OFF_DELAY_MS = 60 * 60 * 1000


class BenchError(Exception):
    pass


# ---------------------------------------------------------------- the machine

def set_reporting_delay(milliseconds):
    with open(PAGE_REPORTING_DELAY, "w", encoding="ascii") as f:
        f.write(str(milliseconds))


@contextlib.contextmanager
def free_page_reporting_held_off(hold):
    """Holds off the kernel's free page reporting while the block runs,
    where there is such reporting and this process may set it; answers what
    the machine description says of it, or None where it has none."""
    try:
        with open(PAGE_REPORTING_DELAY, encoding="ascii") as f:
            before = f.read().strip()
    except OSError:
        yield None
        return
    held = False
    if hold:
        try:
            set_reporting_delay(HELD_OFF_DELAY_MS)
            held = True
        except OSError as error:
            print("bench: free page reporting stays on: %s" % error, file=sys.stderr)
    try:
        yield ("free page reporting held off (%s ms before, put back at the end)" % before
               if held else "free page reporting on (after %s ms)" % before)
    finally:
        if held:
            set_reporting_delay(before)


# ---------------------------------------------------------------- one process

def spawn_and_wait(argv, stdout_path, stderr_path, env):
    """Runs one process with its output going to files; answers the wall
    time in seconds and the exit status."""
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    actions = [(os.POSIX_SPAWN_OPEN, 1, stdout_path, flags, 0o644),
               (os.POSIX_SPAWN_OPEN, 2, stderr_path, flags, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    return elapsed, os.waitstatus_to_exitcode(status)


class Case:
    """One generated input and the files of its runs."""

    def __init__(self, case_dir, description):
        self.dir = case_dir
        self.info = description
        self.data = description["target"]
        self.history = os.path.join(self.data, "KVR.HST")
        self.pristine = os.path.join(case_dir, "history.pristine")
        self.appended = os.path.join(case_dir, "appended.bytes")
        self.console = os.path.join(case_dir, "console.bytes")
        self.stdout = os.path.join(case_dir, "stdout.bytes")
        self.stderr = os.path.join(case_dir, "stderr.bytes")
        self.floor_out = os.path.join(self.data, "KVR.~ST")

    def fresh_history(self):
        for name in ("KVR.HST.BAK", "KVR.~ST"):
            path = os.path.join(self.data, name)
            if os.path.exists(path):
                os.remove(path)
        shutil.copyfile(self.pristine, self.history)

    def run_tool(self, tool, prefix=()):
        self.fresh_history()
        env = {"LC_ALL": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        return spawn_and_wait([*prefix, tool, self.data], self.stdout, self.stderr, env)

    def listing_order(self):
        """The order in which the tool meets the directory's entries."""
        names = os.listdir(self.data)
        if self.info["windows"]:
            names.sort(key=windows_name_order)
        return names

    def peak_memory(self, tool):
        """The tool's peak resident memory in bytes, from GNU time, or None
        without it. The runner's own rusage will not do: a child started
        from this process counts this process's memory as its own."""
        if not os.access(GNU_TIME, os.X_OK):
            return None
        report = os.path.join(self.dir, "time.out")
        _, status = self.run_tool(tool, (GNU_TIME, "-f", "%M", "-o", report))
        if status != 0:
            raise BenchError("the tool failed with status %d under %s" % (status, GNU_TIME))
        with open(report, encoding="utf-8") as f:
            return int(f.read().split()[-1]) * 1024

    def run_script(self, script):
        self.fresh_history()
        argv = ["/bin/sh", "-c", script, "sh", self.history, self.data, self.appended,
                self.floor_out, self.console, self.stdout]
        return spawn_and_wait(argv, os.devnull, self.stderr, dict(os.environ))


# -------------------------------------------------------------- the checks

def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_run(case, status):
    """The run's standard output, KVR.HST and KVR.HST.BAK must be exactly
    what the generator expects for the order in which the system lists the
    directory, with nothing on standard error and no temporary file left."""
    stdout, history, backup = generate.expected_run(case.dir, case.info, case.listing_order())
    failures = []
    if status != 0:
        failures.append("exit status %d" % status)
    stderr = read(case.stderr)
    if stderr:
        failures.append("standard error: %r" % stderr[:200])
    if read(case.stdout) != stdout:
        failures.append("standard output differs from the expected lines")
    if read(case.history) != history:
        failures.append("KVR.HST differs from the expected bytes")
    backup_path = os.path.join(case.data, "KVR.HST.BAK")
    if backup is None:
        if os.path.exists(backup_path):
            failures.append("a backup was made though nothing was added")
    elif not os.path.exists(backup_path) or read(backup_path) != backup:
        failures.append("KVR.HST.BAK does not hold the old history")
    if os.path.exists(os.path.join(case.data, "KVR.~ST")):
        failures.append("the temporary file was left behind")
    if failures:
        raise BenchError("N=%d H=%d %s: %s" % (case.info["files"], case.info["history_lines"],
                                                case.info["encoding"], "; ".join(failures)))


def check_floor(case, name, status):
    if status != 0:
        raise BenchError("the floor part %s failed (status %d)" % (name, status))


# ---------------------------------------------------------------- measuring

def measure(case, tool, runs):
    """Warms everything up once, then alternates timed runs; every run of
    the tool is checked."""
    _, status = case.run_tool(tool)
    check_run(case, status)
    scripts = dict(FLOORS)
    scripts.update(("part " + name, script) for name, script in PART_SCRIPTS.items())
    for name, script in scripts.items():
        _, status = case.run_script(script)
        check_floor(case, name, status)
    peak = case.peak_memory(tool)
    check_run(case, 0)

    times = {"tool": []}
    times.update((name, []) for name in scripts)
    for _ in range(runs):
        elapsed, status = case.run_tool(tool)
        check_run(case, status)
        times["tool"].append(elapsed)
        for name, script in scripts.items():
            elapsed, status = case.run_script(script)
            check_floor(case, name, status)
            times[name].append(elapsed)
    medians = {name: statistics.median(values) for name, values in times.items()}
    saved_bytes = case.info["history_bytes"] + os.path.getsize(case.appended)
    return {
        "encoding": case.info["encoding"],
        "files": case.info["files"],
        "history_lines": case.info["history_lines"],
        "history_bytes": case.info["history_bytes"],
        "saved_bytes": saved_bytes,
        "tool": medians["tool"],
        "console_floor": medians["floor+console"],
        "durable_floor": medians["floor+console+durable"],
        "parts": {name: medians["part " + name] for name in PART_SCRIPTS},
        "rss": peak,
        "rss_limit": RSS_FACTOR * saved_bytes + RSS_ALLOWANCE,
    }


# ------------------------------------------------------------ under Wine

def windows_name_order(name):
    """Wine hands out a directory's entries sorted as Windows compares names:
    letters in capitals first, then code unit by code unit."""
    upper = "".join(c.upper() if len(c.upper()) == 1 else c for c in name)
    return (upper.encode("utf-16-be", "surrogatepass"), name.encode("utf-16-be", "surrogatepass"))


def wine_sh(function, *args, env=None):
    """Runs a function of scripts/lib/wine.sh and answers what it printed."""
    done = subprocess.run(["/bin/bash", "-c", 'source "$1"; shift; "$@"', "bench", WINE_SH,
                           function, *args],
                          stdout=subprocess.PIPE, env=env, check=False)
    if done.returncode != 0:
        raise BenchError("wine.sh %s %s failed (status %d)" % (function, " ".join(args),
                                                                done.returncode))
    return done.stdout


class Wine:
    """One Wine prefix whose server stays up from start() to stop(): the
    environment and the loaders of scripts/lib/wine.sh, used directly so
    that no shell starts with each timed run."""

    def __init__(self, prefix):
        self.prefix = os.path.abspath(prefix)
        self.env = None

    def start(self):
        # The server stays up between runs, even while the next case is
        # generated, and is stopped at the end.
        env = dict(os.environ, WINE_LINGER="600")
        wine_sh("wine_prefix_create", self.prefix, env=env)
        printed = wine_sh("_wine_env", self.prefix, "/usr/bin/env", "-0")
        self.env = dict(item.split("=", 1) for item in printed.decode().split("\0") if item)

    def stop(self):
        wine_sh("wine_prefix_stop", self.prefix)

    def command(self, exe, *args):
        loader = wine_sh("wine_loader", exe).decode().strip()
        return [loader, exe, *args]


def run_under_wine(case, argv, stdout_path, env):
    """One run of a Windows program. Wine now and then fails to start one
    before it has done anything (status 1 and nothing written, or its
    loader killed by SIGSEGV, as scripts/lib/wine.sh says); such a start is
    not timed and is made again, up to three starts in all."""
    for attempt in range(3):
        case.fresh_history()
        elapsed, status = spawn_and_wait(argv, stdout_path, case.stderr, env)
        failed_start = status == -11 or (status == 1 and os.path.getsize(stdout_path) == 0)
        if not failed_start or attempt == 2:
            return elapsed, status
        print("bench: Wine failed to start %s; starting it again" % argv[1], file=sys.stderr)
    raise AssertionError("unreachable")


def measure_windows(case, wine, build, runs):
    """The tool and its floors alternately, after a run of each to warm up;
    every run of the tool is checked."""
    name, tool, floor = build
    data = generate.windows_path(case.data)
    floor_argv = wine.command(floor, data, generate.windows_path(case.appended),
                              generate.windows_path(case.console))
    programs = {
        "tool": wine.command(tool, data),
        "floor": floor_argv,
        "floor with lookups": floor_argv + ["--with-lookups"],
    }
    times = {program: [] for program in programs}
    names = list(programs)
    for round_number, timed in enumerate([False] + [True] * runs):
        # Each round starts with the next program, so that none always runs
        # right after the same other one.
        shift = round_number % len(names)
        for program in names[shift:] + names[:shift]:
            argv = programs[program]
            elapsed, status = run_under_wine(case, argv, case.stdout, wine.env)
            if program == "tool":
                check_run(case, status)
            else:
                check_floor(case, "win32 " + program, status)
            if timed:
                times[program].append(elapsed)
    return {
        "build": name,
        "encoding": case.info["encoding"],
        "files": case.info["files"],
        "saved_bytes": case.info["history_bytes"] + os.path.getsize(case.appended),
        "tool": statistics.median(times["tool"]),
        "floor": statistics.median(times["floor"]),
        "lookups_floor": statistics.median(times["floor with lookups"]),
    }


def windows_table(results):
    rows = ["| build | N = H | encoding | saved file | tool | Win32 floor | tool ÷ floor "
            "| floor with lookups | tool ÷ that |",
            "|---|---:|---|---:|---:|---:|---:|---:|---:|"]
    for r in results:
        rows.append("| %s | %d | %s | %.1f MiB | %s | %s | %.2f | %s | %.2f |" % (
            r["build"], r["files"], r["encoding"], r["saved_bytes"] / MIB, ms(r["tool"]),
            ms(r["floor"]), r["tool"] / r["floor"], ms(r["lookups_floor"]),
            r["tool"] / r["lookups_floor"]))
    return "\n".join(rows)


def windows_targets(results):
    checks = []
    for r in results:
        limit = WINDOWS_TARGET_RATIOS.get(r["files"])
        if limit is None:
            continue
        ratio = r["tool"] / r["floor"]
        checks.append(("%s N = H = %d %s: tool at most %gx the Win32 floor (%.2fx)" % (
            r["build"], r["files"], r["encoding"], limit, ratio), ratio <= limit))
    return checks


# ------------------------------------------------------------------ reports

def machine_description():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = "unknown memory"
    try:
        with open("/proc/meminfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    memory = "%.1f GiB memory" % (int(line.split()[1]) * 1024 / (1024 ** 3))
                    break
    except OSError:
        pass
    # Other work on the machine shows in the figures; say how much there was.
    load = "load average %.1f at the start" % os.getloadavg()[0]
    return "%d CPUs (%s), %s, %s %s, %s" % (os.cpu_count() or 0, model, memory,
                                            platform.system(), platform.release(), load)


def table(results):
    rows = ["| N = H | encoding | saved file | tool | floor+console | +durable "
            "| tool ÷ floor+console | tool ÷ +durable | peak RSS | RSS limit |",
            "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for r in results:
        rss = "n/a" if r["rss"] is None else "%.1f MiB" % (r["rss"] / MIB)
        rows.append("| %d | %s | %.1f MiB | %s | %s | %s | %.2f | %.2f | %s | %.1f MiB |" % (
            r["files"], r["encoding"], r["saved_bytes"] / MIB, ms(r["tool"]),
            ms(r["console_floor"]), ms(r["durable_floor"]), r["tool"] / r["console_floor"],
            r["tool"] / r["durable_floor"], rss, r["rss_limit"] / MIB))
    return "\n".join(rows)


def ms(seconds):
    return "%.1f ms" % (seconds * 1000) if seconds < 10 else "%.2f s" % seconds


def parts_table(results):
    """The floor's parts, each timed on its own; durable is the write with
    the durable part less the write alone."""
    rows = ["| N = H | encoding | read | list | write | console | durable |",
            "|---:|---|---:|---:|---:|---:|---:|"]
    for r in results:
        p = r["parts"]
        rows.append("| %d | %s | %s | %s | %s | %s | %s |" % (
            r["files"], r["encoding"], ms(p["read"]), ms(p["list"]), ms(p["write"]),
            ms(p["console"]), ms(max(0.0, p["write+durable"] - p["write"]))))
    return "\n".join(rows)


def find(results, encoding, size):
    for r in results:
        if r["encoding"] == encoding and r["files"] == size and r["history_lines"] == size:
            return r
    return None


def targets(results):
    """Each target as (text, met); a target whose sizes were not run is left
    out."""
    checks = []
    for r in results:
        if r["files"] not in TARGET_SIZES:
            continue
        row = "N = H = %d %s" % (r["files"], r["encoding"])
        checks.append(("%s: tool at most %gx floor+console+durable (%.2fx)" % (
            row, TARGET_DURABLE_RATIO, r["tool"] / r["durable_floor"]),
            r["tool"] <= TARGET_DURABLE_RATIO * r["durable_floor"]))
    for r in results:
        smaller = find(results, r["encoding"], r["files"] // 10)
        if smaller is None or r["files"] // 10 < 10000:
            continue
        scale = r["tool"] / smaller["tool"]
        checks.append(("%s: 10x the input costs at most %gx the time from %d to %d (%.2fx)" % (
            r["encoding"], TARGET_SCALING, smaller["files"], r["files"], scale),
            scale <= TARGET_SCALING))
    measured = [r for r in results if r["rss"] is not None]
    for r in measured:
        checks.append(("N = H = %d %s: peak RSS at most %dx the saved file + 16 MiB "
                       "(%.1f of %.1f MiB)" % (r["files"], r["encoding"], RSS_FACTOR,
                                                r["rss"] / MIB, r["rss_limit"] / MIB),
                       r["rss"] <= r["rss_limit"]))
    if not measured:
        print("bench: %s not found, so peak memory was not measured (Debian: time)" % GNU_TIME,
              file=sys.stderr)
    return checks


GNUPLOT_TEMPLATE = """\
set terminal svg size 960,540 font "sans,12" background "white"
set output '{output}'
set title "addkvqs: median wall time against input size (N = H, {listed:.0%} listed)"
set xlabel "kvq files N = history lines H"
set ylabel "median wall time (ms)"
set logscale xy
set xrange [{low}:{high}]
set format x "%.0s%c"
set grid
set key outside right top vertical spacing 1.3
plot {plots}
"""


def plot(results, data_path, svg_path, listed_share):
    """Writes the figures as gnuplot data blocks, one per encoding, and draws
    them: the tool as a solid line, its two floors dashed and dotted in the
    same colour."""
    encodings = sorted({r["encoding"] for r in results})
    with open(data_path, "w", encoding="utf-8") as out:
        out.write("# N H tool_ms floor_console_ms floor_console_durable_ms rss_mib\n")
        for encoding in encodings:
            out.write("# %s\n" % encoding)
            for r in sorted((r for r in results if r["encoding"] == encoding),
                            key=lambda r: r["files"]):
                out.write("%d %d %.3f %.3f %.3f %s\n" % (
                    r["files"], r["history_lines"], r["tool"] * 1000, r["console_floor"] * 1000,
                    r["durable_floor"] * 1000,
                    "NaN" if r["rss"] is None else "%.2f" % (r["rss"] / MIB)))
            out.write("\n\n")
    plots = []
    for index, encoding in enumerate(encodings):
        colour = "lc %d" % (index + 1)
        plots.append("'%s' index %d using 1:3 with linespoints lw 2 pt 7 %s title 'tool, %s'" % (
            data_path, index, colour, encoding))
        plots.append("'%s' index %d using 1:4 with linespoints dt 2 pt 6 %s title "
                     "'floor+console, %s'" % (data_path, index, colour, encoding))
        plots.append("'%s' index %d using 1:5 with linespoints dt 3 pt 4 %s title "
                     "'floor+console+durable, %s'" % (data_path, index, colour, encoding))
    sizes = [r["files"] for r in results]
    script = GNUPLOT_TEMPLATE.format(output=svg_path, listed=listed_share, low=min(sizes) / 2,
                                     high=max(sizes) * 2,
                                     plots=", \\\n     ".join(plots))
    if shutil.which("gnuplot") is None:
        raise BenchError("gnuplot is needed to draw the plot (Debian: gnuplot-nox)")
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


# --------------------------------------------------------------------- main

def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", help="the native addkvqs binary to time")
    parser.add_argument("--windows-build", nargs=3, action="append", default=[],
                        metavar=("NAME", "TOOL_EXE", "FLOOR_EXE"),
                        help="a Windows build to time under Wine beside its floor "
                        "(addkvqs_win32_floor.exe of the same toolchain); may be repeated")
    parser.add_argument("--windows-sizes", default="10000,100000",
                        help="comma-separated sizes of the Windows rows (default 10000,100000)")
    parser.add_argument("--wine-prefix", help="the Wine prefix of the Windows rows, made when "
                        "missing (default: in the work folder)")
    parser.add_argument("--sizes", default="10000,100000,1000000",
                        help="comma-separated sizes; each gives N = H "
                        "(default 10000,100000,1000000)")
    parser.add_argument("--encodings", default=",".join(generate.ENCODINGS),
                        help="comma-separated, of %s (default all)" % (
                            ", ".join(generate.ENCODINGS)))
    parser.add_argument("--listed", type=float, default=0.5,
                        help="share of the files listed already (default 0.5)")
    parser.add_argument("--name-length", type=int, default=24,
                        help="characters in every file name (default 24)")
    parser.add_argument("--runs", type=int, default=11, help="timed runs of each (default 11)")
    parser.add_argument("--work-dir", help="where the cases are generated (default: a new "
                        "temporary folder, removed afterwards)")
    parser.add_argument("--results-dir", default=os.path.join(BENCH_DIR, "results"),
                        help="where the table, the data and the plot go (default bench/results)")
    parser.add_argument("--smoke", action="store_true",
                        help="tiny sizes and two runs, results in the work folder, no targets")
    parser.add_argument("--hold-off-page-reporting", action="store_true",
                        help="while timing, set the kernel's %s to an hour (as root, where "
                        "the kernel has it), so that no program meets memory the machine "
                        "handed back; the old value is put back at the end, and a run "
                        "killed before then (other than by Ctrl-C) leaves the hour set: "
                        "write the old value, shown on the machine line, back by hand. By "
                        "default no setting of the machine is changed" % PAGE_REPORTING_DELAY)
    args = parser.parse_args(argv)
    args.sizes = [int(size) for size in args.sizes.split(",")]
    args.windows_sizes = [int(size) for size in args.windows_sizes.split(",")]
    args.encodings = args.encodings.split(",")
    for encoding in args.encodings:
        if encoding not in generate.ENCODINGS:
            parser.error("unknown encoding %r" % encoding)
    if args.smoke:
        args.sizes, args.windows_sizes, args.runs = [20, 200], [20, 200], 2
        args.encodings = list(generate.ENCODINGS)
    if args.tool is None and not args.windows_build:
        parser.error("nothing to time: give --tool, --windows-build or both")
    if args.tool is not None:
        args.tool = os.path.abspath(args.tool)
        if not os.access(args.tool, os.X_OK):
            parser.error("not an executable: %s" % args.tool)
    for build in args.windows_build:
        for index in (1, 2):
            build[index] = os.path.abspath(build[index])
            if not os.path.isfile(build[index]):
                parser.error("no such file: %s" % build[index])
    return args


def make_case(args, work_dir, encoding, size, windows):
    case_dir = os.path.join(work_dir, "%s-%d%s" % (encoding, size, "-win" if windows else ""))
    description = generate.generate(case_dir, size, size, args.listed, args.name_length,
                                    encoding, windows=windows)
    os.sync()
    return Case(case_dir, description)


def run_native(args, work_dir):
    print("tool: %s" % args.tool)
    results = []
    for encoding in args.encodings:
        for size in args.sizes:
            case = make_case(args, work_dir, encoding, size, False)
            result = measure(case, args.tool, args.runs)
            results.append(result)
            print("  N = H = %d %s: tool %s, floor+console %s, +durable %s" % (
                size, encoding, ms(result["tool"]), ms(result["console_floor"]),
                ms(result["durable_floor"])), flush=True)
            shutil.rmtree(case.dir)
    return results


@contextlib.contextmanager
def pinned_to_two_processors():
    """Keeps this process, and what it starts while the block runs, to the
    last two processors it may use, where it may use four or more; answers
    them, or None. A Windows run is the program and Wine's server taking
    turns; where the scheduler moves them about, the same run takes up to a
    tenth longer from one time to the next."""
    try:
        allowed = sorted(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        yield None
        return
    if len(allowed) < 4:
        yield None
        return
    pinned = allowed[-2:]
    os.sched_setaffinity(0, pinned)
    try:
        yield pinned
    finally:
        os.sched_setaffinity(0, allowed)


def run_windows(args, work_dir):
    """The Windows rows: every build on the same case, under one warm
    server, pinned with it to two processors."""
    for build in args.windows_build:
        print("windows %s: %s, floor %s" % tuple(build))
    with pinned_to_two_processors() as pinned:
        if pinned is not None:
            print("windows rows on processors %s" % ",".join(str(cpu) for cpu in pinned))
        return run_windows_pinned(args, work_dir)


def run_windows_pinned(args, work_dir):
    wine = Wine(args.wine_prefix or os.path.join(work_dir, "wineprefix"))
    # A server already up stays where it runs: it is stopped, and the one
    # started here runs where this process does.
    wine.stop()
    wine.start()
    results = []
    try:
        for encoding in args.encodings:
            for size in args.windows_sizes:
                case = make_case(args, work_dir, encoding, size, True)
                for build in args.windows_build:
                    result = measure_windows(case, wine, build, args.runs)
                    results.append(result)
                    print("  %s N = H = %d %s: tool %s, floor %s" % (
                        build[0], size, encoding, ms(result["tool"]), ms(result["floor"])),
                        flush=True)
                shutil.rmtree(case.dir)
    finally:
        wine.stop()
    return results


def run(args, work_dir):
    results_dir = work_dir if args.smoke else args.results_dir
    os.makedirs(results_dir, exist_ok=True)
    hold = args.hold_off_page_reporting and not args.smoke
    with free_page_reporting_held_off(hold) as reporting:
        machine = machine_description() + ("" if reporting is None else ", " + reporting)
        print("machine: %s" % machine)
        results = run_native(args, work_dir) if args.tool else []
        windows_results = run_windows(args, work_dir) if args.windows_build else []

    report = ["Measured on %s; median of %d runs each." % (machine, args.runs)]
    checks = []
    if results:
        report += ["", table(results), "", "The floor's parts, each timed on its own:", "",
                   parts_table(results)]
        checks += [] if args.smoke else targets(results)
    if windows_results:
        report += ["", "The Windows builds under Wine, against the Win32 floor:", "",
                   windows_table(windows_results)]
        checks += [] if args.smoke else windows_targets(windows_results)
    if checks:
        report += [""] + ["- %s: %s" % (text, "met" if met else "MISSED") for text, met in checks]
    text = "\n".join(report) + "\n"
    print()
    print(text, end="")
    with open(os.path.join(results_dir, "results.md"), "w", encoding="utf-8") as out:
        out.write(text)
    if results:
        svg = os.path.join(results_dir, "scaling.svg")
        plot(results, os.path.join(results_dir, "scaling.dat"), svg, args.listed)
        print("plot: %s" % svg)
    return 0 if all(met for _, met in checks) else 1


def main(argv):
    args = parse_arguments(argv)
    work_dir = args.work_dir or tempfile.mkdtemp(prefix="addkvqs-bench-")
    os.makedirs(work_dir, exist_ok=True)
    try:
        return run(args, os.path.abspath(work_dir))
    except BenchError as error:
        print("bench: %s" % error, file=sys.stderr)
        return 2
    finally:
        if not args.work_dir:
            shutil.rmtree(work_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
