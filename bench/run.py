#!/usr/bin/env python3
"""Times addkvqs as a whole process next to the I/O floor of the same input.

For every size and encoding the runner generates a case (N kvq files, H
history lines, a share of the files listed already), checks that one run of
the tool gives exactly the expected console lines and files, and then times
the tool and the I/O floor alternately: the median wall time of several runs
of each, with the tool's standard output going to a file and a fresh copy of
the history file before every run, since the tool rewrites it. The floor is
what any program must at least do for the same input, done with standard
tools: read the history file, list the directory, write the new history
file.

It prints a table (N, H, tool median, floor median, ratio, peak resident
memory), checks the targets and draws the scaling as an SVG with gnuplot.
The table also shows a second floor that writes the run's console bytes as
well, 128 bytes a write, as the tool's console rules fix for a file or a
pipe (with dd, reading a mebibyte at a time, so that its writes are what
it adds).
The difference between the two floors is what those rules alone cost; no
change elsewhere in the tool can take it away.
--smoke runs the same at a tiny size into a scratch folder, without the
targets, so that the tests keep the benchmark working.
"""

import argparse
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
FLOOR_SCRIPT = 'cat "$1" >/dev/null; ls -f "$2" >/dev/null; cat "$1" "$3" >"$4"'
CONSOLE_SCRIPT = FLOOR_SCRIPT + '; dd if="$5" of="$6" ibs=1M obs=128 status=none'

# The targets, checked on the UTF-8 rows.
TARGET_ENCODING = "utf8-bom"
TARGET_RATIO = 2.0
TARGET_SIZES = (10000, 100000)
TARGET_SCALING = 12.0
RSS_FACTOR = 8
RSS_ALLOWANCE = 32 * MIB


class BenchError(Exception):
    pass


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
        self.floor_out = os.path.join(case_dir, "floor.out")

    def fresh_history(self):
        for name in ("KVR.HST.BAK", "KVR.~ST"):
            path = os.path.join(self.data, name)
            if os.path.exists(path):
                os.remove(path)
        shutil.copyfile(self.pristine, self.history)
        if os.path.exists(self.floor_out):
            os.remove(self.floor_out)

    def run_tool(self, tool, prefix=()):
        self.fresh_history()
        env = {"LC_ALL": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        return spawn_and_wait([*prefix, tool, self.data], self.stdout, self.stderr, env)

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

    def run_floor(self, with_console=False):
        self.fresh_history()
        argv = ["/bin/sh", "-c", CONSOLE_SCRIPT if with_console else FLOOR_SCRIPT, "sh",
                self.history, self.data, self.appended, self.floor_out, self.console,
                self.stdout]
        return spawn_and_wait(argv, os.devnull, self.stderr, dict(os.environ))


# -------------------------------------------------------------- the checks

def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_run(case, status):
    """The run must have printed one line per kvq file and the summary, and
    replaced the history file by the old bytes followed by the appended
    entries, keeping the old file as the backup."""
    codec = generate.CODECS[case.info["encoding"]]
    failures = []
    if status != 0:
        failures.append("exit status %d" % status)
    stderr = read(case.stderr)
    if stderr:
        failures.append("standard error: %r" % stderr[:200])
    lines = read(case.stdout).decode("utf-8", "surrogateescape").split("\r\n")
    if lines[-1] != "" or len(lines) < 2 or lines[-2] + "\r\n" != case.info["summary"]:
        failures.append("summary line: %r" % lines[-2:])
    printed = lines[:-2]
    skipped = sorted(line[10:] for line in printed if line.startswith("Skipping: "))
    added = sorted(line[10:] for line in printed if line.startswith("Adding:   "))
    if len(skipped) + len(added) != len(printed):
        failures.append("unexpected console lines")
    elif not all(line.startswith("Skipping: ") for line in printed[:len(skipped)]):
        failures.append("an Adding line came before a Skipping line")

    appended = read(case.appended).decode(codec).split("\r\n")[:-1]
    prefix = "zf=@" + case.data + "/"
    unlisted = sorted(line[len(prefix):] for line in appended)
    everything = sorted(name for name in os.listdir(case.data) if name.endswith(".kvq"))
    listed = sorted(set(everything) - set(unlisted))
    if added != unlisted:
        failures.append("the Adding lines name other files than the unlisted ones")
    if skipped != listed:
        failures.append("the Skipping lines name other files than the listed ones")

    pristine = read(case.pristine)
    saved = read(case.history)
    if not unlisted:
        if saved != pristine:
            failures.append("the history file changed though nothing was added")
    else:
        tail = saved[len(pristine):].decode(codec).split("\r\n")
        if not saved.startswith(pristine) or tail[-1] != "" or sorted(tail[:-1]) != sorted(
                appended):
            failures.append("the saved history is not the old one followed by the new entries")
        backup = os.path.join(case.data, "KVR.HST.BAK")
        if not os.path.exists(backup) or read(backup) != pristine:
            failures.append("the backup does not hold the old history")
    if os.path.exists(os.path.join(case.data, "KVR.~ST")):
        failures.append("the temporary file was left behind")

    if failures:
        raise BenchError("N=%d H=%d %s: %s" % (case.info["files"], case.info["history_lines"],
                                                case.info["encoding"], "; ".join(failures)))
    # What the floor's copy must come to.
    return len(pristine) + os.path.getsize(case.appended)


def check_floor(case, status, expected_size):
    if status != 0 or os.path.getsize(case.floor_out) != expected_size:
        raise BenchError("the I/O floor command failed (status %d)" % status)


# ---------------------------------------------------------------- measuring

def measure(case, tool, runs):
    """Warms both up with a checked run, then alternates timed runs."""
    _, status = case.run_tool(tool)
    floor_size = check_run(case, status)
    _, status = case.run_floor()
    check_floor(case, status, floor_size)
    peak = case.peak_memory(tool)

    tool_times, floor_times, console_times = [], [], []
    for _ in range(runs):
        elapsed, status = case.run_tool(tool)
        if status != 0:
            raise BenchError("the tool failed with status %d while timed" % status)
        tool_times.append(elapsed)
        elapsed, status = case.run_floor()
        check_floor(case, status, floor_size)
        floor_times.append(elapsed)
        elapsed, status = case.run_floor(with_console=True)
        check_floor(case, status, floor_size)
        console_times.append(elapsed)
    tool_median = statistics.median(tool_times)
    floor_median = statistics.median(floor_times)
    return {
        "encoding": case.info["encoding"],
        "files": case.info["files"],
        "history_lines": case.info["history_lines"],
        "history_bytes": case.info["history_bytes"],
        "tool": tool_median,
        "floor": floor_median,
        "ratio": tool_median / floor_median,
        "console_floor": statistics.median(console_times),
        "rss": peak,
        "rss_limit": RSS_FACTOR * case.info["history_bytes"] + RSS_ALLOWANCE,
    }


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
    rows = ["| N | H | encoding | history file | tool median | I/O floor median | ratio "
            "| peak RSS | RSS limit | floor with console writes |",
            "|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|"]
    for r in results:
        rss = "n/a" if r["rss"] is None else "%.1f MiB" % (r["rss"] / MIB)
        rows.append("| %d | %d | %s | %.2f MiB | %.1f ms | %.1f ms | %.2f | %s | %.1f MiB "
                    "| %.1f ms |" % (
                        r["files"], r["history_lines"], r["encoding"], r["history_bytes"] / MIB,
                        r["tool"] * 1000, r["floor"] * 1000, r["ratio"], rss,
                        r["rss_limit"] / MIB, r["console_floor"] * 1000))
    return "\n".join(rows)


def find(results, encoding, size):
    for r in results:
        if r["encoding"] == encoding and r["files"] == size and r["history_lines"] == size:
            return r
    return None


def targets(results, listed_share):
    """Each target as (text, met); a target whose sizes were not run is left
    out."""
    checks = []
    small, large = (find(results, TARGET_ENCODING, size) for size in TARGET_SIZES)
    if large and listed_share == 0.5:
        checks.append(("N = H = %d, half listed, UTF-8 with mark: tool within %gx the I/O floor "
                       "(%.2fx)" % (TARGET_SIZES[1], TARGET_RATIO, large["ratio"]),
                       large["ratio"] <= TARGET_RATIO))
    if small and large:
        scale = large["tool"] / small["tool"]
        checks.append(("10x the input costs at most %gx the time from %d to %d (%.2fx)" % (
            TARGET_SCALING, TARGET_SIZES[0], TARGET_SIZES[1], scale), scale <= TARGET_SCALING))
    measured = [r for r in results if r["rss"] is not None]
    if measured:
        worst = max(measured, key=lambda r: r["rss"] / r["rss_limit"])
        checks.append(("peak RSS at most %dx the history file + 32 MiB in every row "
                       "(worst: %.1f of %.1f MiB)" % (RSS_FACTOR, worst["rss"] / MIB,
                                                       worst["rss_limit"] / MIB),
                       all(r["rss"] <= r["rss_limit"] for r in measured)))
    else:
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
        out.write("# N H tool_ms floor_ms ratio rss_mib console_floor_ms\n")
        for encoding in encodings:
            out.write("# %s\n" % encoding)
            for r in sorted((r for r in results if r["encoding"] == encoding),
                            key=lambda r: r["files"]):
                out.write("%d %d %.3f %.3f %.3f %s %.3f\n" % (
                    r["files"], r["history_lines"], r["tool"] * 1000, r["floor"] * 1000,
                    r["ratio"], "NaN" if r["rss"] is None else "%.2f" % (r["rss"] / MIB),
                    r["console_floor"] * 1000))
            out.write("\n\n")
    plots = []
    for index, encoding in enumerate(encodings):
        colour = "lc %d" % (index + 1)
        plots.append("'%s' index %d using 1:3 with linespoints lw 2 pt 7 %s title 'tool, %s'" % (
            data_path, index, colour, encoding))
        plots.append("'%s' index %d using 1:4 with linespoints dt 2 pt 6 %s title "
                     "'I/O floor, %s'" % (data_path, index, colour, encoding))
        plots.append("'%s' index %d using 1:7 with linespoints dt 3 pt 4 %s title "
                     "'floor with console writes, %s'" % (data_path, index, colour, encoding))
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
    parser.add_argument("--tool", required=True, help="the addkvqs binary to time")
    parser.add_argument("--sizes", default="1000,10000,100000",
                        help="comma-separated sizes; each gives N = H (default 1000,10000,100000)")
    parser.add_argument("--encodings", default=TARGET_ENCODING,
                        help="comma-separated, of %s (default %s)" % (
                            ", ".join(generate.ENCODINGS), TARGET_ENCODING))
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
    args = parser.parse_args(argv)
    args.sizes = [int(size) for size in args.sizes.split(",")]
    args.encodings = args.encodings.split(",")
    for encoding in args.encodings:
        if encoding not in generate.ENCODINGS:
            parser.error("unknown encoding %r" % encoding)
    if args.smoke:
        args.sizes, args.runs = [20, 200], 2
        args.encodings = list(generate.ENCODINGS)
    args.tool = os.path.abspath(args.tool)
    if not os.access(args.tool, os.X_OK):
        parser.error("not an executable: %s" % args.tool)
    return args


def run(args, work_dir):
    results_dir = work_dir if args.smoke else args.results_dir
    os.makedirs(results_dir, exist_ok=True)
    machine = machine_description()
    print("machine: %s" % machine)
    print("tool: %s" % args.tool)
    results = []
    for encoding in args.encodings:
        for size in args.sizes:
            case_dir = os.path.join(work_dir, "%s-%d" % (encoding, size))
            description = generate.generate(case_dir, size, size, args.listed, args.name_length,
                                            encoding)
            result = measure(Case(case_dir, description), args.tool, args.runs)
            results.append(result)
            print("  N = H = %d %s: tool %.1f ms, floor %.1f ms, with console %.1f ms" % (
                size, encoding, result["tool"] * 1000, result["floor"] * 1000,
                result["console_floor"] * 1000), flush=True)
            shutil.rmtree(case_dir)

    report = ["Measured on %s; median of %d runs each." % (machine, args.runs), "",
              table(results)]
    checks = [] if args.smoke else targets(results, args.listed)
    if checks:
        report += [""] + ["- %s: %s" % (text, "met" if met else "MISSED") for text, met in checks]
    text = "\n".join(report) + "\n"
    print()
    print(text, end="")
    with open(os.path.join(results_dir, "results.md"), "w", encoding="utf-8") as out:
        out.write(text)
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
