#!/usr/bin/env python3
"""Generates one benchmark input for addkvqs: a target directory of kvq files
and a history file that already lists a share of them.

Layout of a case directory:
  data/               the target directory: N empty kvq files
  history.pristine    the history file as generated; copied to data/KVR.HST
                      before every run, since the tool rewrites it
  appended.bytes      the lines the tool is expected to append, encoded as the
                      history file is (used by the I/O floor and the checks)
  console.bytes       the console lines of a run, in some order (only their
                      size matters: the floor writes as many bytes)
  listed.names        the names of the files the history lists, one a line
  case.json           what was generated and what a run must report

Everything is deterministic for a given seed.
"""

import argparse
import json
import os
import random
import shutil
import sys

ENCODINGS = ("utf8-bom", "utf16le", "ansi")
MARKS = {"utf8-bom": b"\xef\xbb\xbf", "utf16le": b"\xff\xfe", "ansi": b""}
# The tool's ANSI code page is 1252 when it runs under LC_ALL=C, which the
# runner sets.
CODECS = {"utf8-bom": "utf-8", "utf16le": "utf-16-le", "ansi": "cp1252"}
# Letters outside ASCII that code page 1252 holds too, so that every encoding
# can carry the same names.
NON_ASCII_LETTERS = "éüäöàçñÉÜÄÖ"
SETTING_LINES = ("[Recent]", "[Window]", "wnd=0,0,1280,1024", "last=3", "zoom=100", "",
                 "  indented note", "ZF=@not an entry", "zf=@")


def windows_path(path):
    """A Linux path as a Windows program under Wine names it: drive Z: is
    the Linux root."""
    return "Z:" + path.replace("/", "\\")


def console_codec(windows):
    """The code page of standard output written to a file: a Windows build
    writes the ANSI code page, 1252 under Wine's default locale; the native
    build always writes UTF-8."""
    return "cp1252" if windows else "utf-8"


def encode(text, encoding):
    return MARKS[encoding] + text.encode(CODECS[encoding])


def file_name(index, length, rng, non_ascii_share):
    """A kvq file name of exactly `length` characters (at least 12)."""
    stem = "f%07d" % index
    if rng.random() < non_ascii_share:
        stem += rng.choice(NON_ASCII_LETTERS)
    pad = length - len(stem) - len(".kvq")
    if pad > 0:
        stem += "_" + "x" * (pad - 1)
    return stem + ".kvq"


def listed_entry(target, sep, name, rng, mixed_forms):
    """The history entry naming the file `name` of the directory `target`;
    in mixed form some entries are written relative or in other letter case,
    as a host writes them over the years."""
    if mixed_forms:
        roll = rng.random()
        if roll < 0.1:
            return "zf=@" + name
        if roll < 0.2:
            return "zf=@" + target + sep + name.upper()
    return "zf=@" + target + sep + name


def other_entry(index, depth, name_length, sep):
    """An entry for a file of some other directory; it matches nothing."""
    folders = sep.join("project%04d" % ((index >> k) % 10000) for k in range(depth))
    name = "old%07d" % index
    name += "_" * max(0, name_length - len(name) - len(".kvq"))
    return "zf=@" + sep.join(("", "srv", "archive", folders, name + ".kvq"))


def build_history(target, names, listed_count, history_lines, rng, args):
    """The history lines: one entry for each of the first `listed_count`
    names, the rest entries for other directories and lines that are no
    entries, shuffled together."""
    lines = [listed_entry(target, args.sep, name, rng, args.mixed_forms)
             for name in names[:listed_count]]
    for index in range(history_lines - listed_count):
        if rng.random() < args.non_entry_share:
            lines.append(SETTING_LINES[index % len(SETTING_LINES)])
        else:
            lines.append(other_entry(index, args.other_depth, args.name_length, args.sep))
    rng.shuffle(lines)
    return lines


def generate(case_dir, files, history_lines, listed_share=0.5, name_length=24,
             encoding="utf8-bom", seed=1, mixed_forms=True, non_ascii_share=0.1,
             non_entry_share=0.3, other_depth=3, windows=False):
    """Writes one case into `case_dir` (replacing it) and returns its
    description. For a Windows build under Wine (`windows`), the history
    names the directory as that build is given it, on drive Z:, with
    backslashes, and the console bytes are in code page 1252, as Wine
    makes the ANSI code page under its default locale."""
    sep = "\\" if windows else "/"
    args = argparse.Namespace(mixed_forms=mixed_forms, non_entry_share=non_entry_share,
                              other_depth=other_depth, name_length=name_length, sep=sep)
    if encoding not in ENCODINGS:
        raise ValueError("unknown encoding %r" % encoding)
    if name_length < 12:
        raise ValueError("names need at least 12 characters")
    listed_count = round(files * listed_share)
    if listed_count > history_lines:
        raise ValueError("%d listed files need at least as many history lines" % listed_count)

    case_dir = os.path.abspath(case_dir)
    shutil.rmtree(case_dir, ignore_errors=True)
    target = os.path.join(case_dir, "data")
    os.makedirs(target)
    rng = random.Random(seed)
    names = [file_name(i, name_length, rng, non_ascii_share) for i in range(files)]
    for name in names:
        open(os.path.join(target, name), "wb").close()

    written_target = windows_path(target) if windows else target
    lines = build_history(written_target, names, listed_count, history_lines, rng, args)
    history = encode("".join(line + "\r\n" for line in lines), encoding)
    appended = "".join("zf=@" + written_target + sep + name + "\r\n"
                       for name in names[listed_count:])
    with open(os.path.join(case_dir, "history.pristine"), "wb") as out:
        out.write(history)
    with open(os.path.join(case_dir, "appended.bytes"), "wb") as out:
        out.write(appended.encode(CODECS[encoding]))
    console = "".join("Skipping: %s\r\n" % name for name in names[:listed_count])
    console += "".join("Adding:   %s\r\n" % name for name in names[listed_count:])
    summary = "%d files found; %d files added to KVR.HST.\r\n" % (files, files - listed_count)
    with open(os.path.join(case_dir, "console.bytes"), "wb") as out:
        out.write((console + summary).encode(console_codec(windows)))
    with open(os.path.join(case_dir, "listed.names"), "w", encoding="utf-8") as out:
        out.write("".join(name + "\n" for name in names[:listed_count]))

    case = {
        "files": files,
        "history_lines": history_lines,
        "listed": listed_count,
        "encoding": encoding,
        "name_length": name_length,
        "history_bytes": len(history),
        "target": target,
        "written_target": written_target,
        "separator": sep,
        "windows": windows,
        "summary": summary,
    }
    with open(os.path.join(case_dir, "case.json"), "w", encoding="utf-8") as out:
        json.dump(case, out, indent=2)
    return case


def expected_run(case_dir, case, order):
    """The exact bytes of a run on the case when the system lists the target
    directory in `order`: standard output, and the history file and its
    backup afterwards (the backup None when nothing is added)."""
    with open(os.path.join(case_dir, "listed.names"), encoding="utf-8") as f:
        listed = set(f.read().splitlines())
    with open(os.path.join(case_dir, "history.pristine"), "rb") as f:
        pristine = f.read()
    kvq = [name for name in order if name.lower().endswith(".kvq")]
    skipped = [name for name in kvq if name in listed]
    added = [name for name in kvq if name not in listed]
    stdout = "".join("Skipping: %s\r\n" % name for name in skipped)
    stdout += "".join("Adding:   %s\r\n" % name for name in added)
    stdout += "%d files found; %d files added to KVR.HST.\r\n" % (len(kvq), len(added))
    stdout = stdout.encode(console_codec(case["windows"]))
    if not added:
        return stdout, pristine, None
    tail = "".join("zf=@%s%s%s\r\n" % (case["written_target"], case["separator"], name)
                   for name in added)
    return stdout, pristine + tail.encode(CODECS[case["encoding"]]), pristine


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("case_dir", help="directory to create (replaced if it exists)")
    parser.add_argument("--files", type=int, required=True, help="number of kvq files, N")
    parser.add_argument("--history", type=int, required=True, help="number of history lines, H")
    parser.add_argument("--listed", type=float, default=0.5,
                        help="share of the kvq files that the history lists (default 0.5)")
    parser.add_argument("--name-length", type=int, default=24,
                        help="characters in every file name (default 24)")
    parser.add_argument("--other-depth", type=int, default=3,
                        help="folders in the path of entries for other directories (default 3)")
    parser.add_argument("--encoding", choices=ENCODINGS, default="utf8-bom")
    parser.add_argument("--non-ascii", type=float, default=0.1,
                        help="share of names holding a letter outside ASCII (default 0.1)")
    parser.add_argument("--non-entries", type=float, default=0.3,
                        help="share of the unlisted history lines that are no entries (default 0.3)")
    parser.add_argument("--plain-forms", action="store_true",
                        help="write every listed entry as the tool does, absolute and unchanged")
    parser.add_argument("--windows", action="store_true",
                        help="for a Windows build under Wine: Z: paths, console in code page 1252")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    case = generate(args.case_dir, args.files, args.history, args.listed, args.name_length,
                    args.encoding, args.seed, not args.plain_forms, args.non_ascii,
                    args.non_entries, args.other_depth, args.windows)
    json.dump(case, sys.stdout, indent=2)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
