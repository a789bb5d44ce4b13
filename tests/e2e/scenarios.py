"""The end-to-end scenario table.

Each scenario is a dict:
  name       what it shows
  modes      the modes it applies to (default: posix and wine)
  files      name -> bytes | Text | DIR | FIFO | Symlink | HardLink, created in
             this order below the scenario's directory ("/" separates)
  chmod      name -> permission bits, applied after all files exist
  long_dir   makes {long} a directory below the root whose full path has
             exactly this many characters, as the tool writes it
  args       the arguments (templates)
  cwd, pwd   the directory the tool starts in, and what $PWD says (POSIX)
  path       directories that make up the executable search path
  env        extra environment (None unsets)
  stdout_to  "pipe" (default), "closed", "full" (/dev/full), "broken_pipe",
             "slow_nonblocking_pipe" (launch.py)
  stderr_to  "pipe" (default), "closed"
  unprivileged  run as an ordinary user (when the suite runs as root)
  stdout, stderr, status   what the run must print and end with
  after      name -> content | Before(name) | ABSENT: the changes the run
             must make; every other entry must stay exactly as it was
"""

import json
import os

from scenario_dsl import (ABSENT, DIR, FIFO, Before, HardLink, Listed, Symlink, ansi, joined,
                          utf16be, utf16le, utf8)

POSIX_ONLY = ("posix",)


def _read_entry_spellings():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data",
                        "entry_spellings.json")
    with open(path, encoding="utf-8") as table:
        return json.load(table)["spellings"]


def _about_a_kvq(entry):
    """A spelling's line for the file a.kvq."""
    return entry.replace("{name}", "a.kvq").replace("{NAME}", "A.KVQ")


def summary(found, added):
    return f"{found} files found; {added} files added to KVR.HST.\r\n"


def skipping(*names, directory="."):
    return Listed(names, "Skipping: {name}\r\n", directory)


def adding(*names, directory="."):
    return Listed(names, "Adding:   {name}\r\n", directory)


def entries(*names, directory=".", prefix="{dir}{sep}"):
    return Listed(names, "zf=@" + prefix + "{name}\r\n", directory)


def saved(content, where=""):
    """A successful replacement: the new content, the old one as backup, no
    temporary file left."""
    return {where + "KVR.HST": content, where + "KVR.HST.BAK": Before(where + "KVR.HST"),
            where + "KVR.~ST": ABSENT}


def error(line):
    return line + "\r\n"


LINE_CANNOT_BE_SAVED = ('EEncodingError: Cannot save file "{dir}{sep}KVR.HST": line %d cannot '
                        "be written back unchanged in the file's encoding")
NUL_IN_FILE = ('EEncodingError: Cannot save file "{dir}{sep}KVR.HST": line %d holds a NUL '
               "character, and saving would drop everything from it on")
NO_MAPPING = ("EEncodingError: No mapping for the Unicode character exists in the target "
              "multi-byte code page")
INVALID_PATH = "EArgumentException: Invalid characters in path"
TOO_LONG = "EPathTooLongException: The specified path is too long"

SCENARIOS = []

# ---------------------------------------------------------------- the road

SCENARIOS += [
    dict(name="road of one run: UTF-8 mark, one file listed, one added",
         files={"KVR.HST": utf8("[settings]\r\nzf=@{dir}{sep}a.kvq\r\nlast=3\r\n"),
                "a.kvq": b"", "b.kvq": b"kvq data", "notes.txt": b"not a kvq file"},
         args=["{dir}"],
         stdout=["Skipping: a.kvq\r\n", "Adding:   b.kvq\r\n", summary(2, 1)],
         after=saved(utf8("[settings]\r\nzf=@{dir}{sep}a.kvq\r\nlast=3\r\nzf=@{dir}{sep}b.kvq\r\n"))),
    dict(name="no kvq files: summary 0/0, history, backup and temporary file untouched",
         files={"KVR.HST": utf8("zf=@{dir}{sep}gone.kvq\r\n"), "notes.txt": b"",
                "kvq": b"", "KVR.HST.BAK": b"an older backup", "KVR.~ST": b"left over"},
         args=["{dir}"],
         stdout=summary(0, 0)),
    dict(name="every kvq file listed: nothing written",
         files={"KVR.HST": ansi("zf=@{dir}{sep}a.kvq\r\nzf=@{dir}{sep}b.kvq\r\n"
                                "zf=@{dir}{sep}c.kvq\r\n"),
                "a.kvq": b"", "b.kvq": b"", "c.kvq": b""},
         args=["{dir}"],
         stdout=[skipping("a.kvq", "b.kvq", "c.kvq"), summary(3, 0)]),
    dict(name="three files, two listed: skipped lines first, one entry after the last line",
         files={"KVR.HST": ansi("zf=@{dir}{sep}a.kvq\r\nzf=@{dir}{sep}c.kvq\r\n[end]\r\n"),
                "a.kvq": b"", "b.kvq": b"", "c.kvq": b""},
         args=["{dir}"],
         stdout=[skipping("a.kvq", "c.kvq"), adding("b.kvq"), summary(3, 1)],
         after=saved(ansi("zf=@{dir}{sep}a.kvq\r\nzf=@{dir}{sep}c.kvq\r\n[end]\r\n"
                          "zf=@{dir}{sep}b.kvq\r\n"))),
    dict(name="one file added to an empty history: plural wording for 1",
         files={"KVR.HST": b"", "a.kvq": b""},
         args=["{dir}"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}a.kvq\r\n"))),
]

# ---------------------------------------------------------------- the mask

MATCHING = ("B.KVQ", "c.Kvq", ".kvq", "x.y.kvq", ".h.kvq")
SCENARIOS += [
    dict(name="mask: letter case, bare and hidden names match; directories, other "
              "extensions and subdirectories do not",
         files={"KVR.HST": ansi("[kvr]\r\n"),
                **{n: b"" for n in MATCHING},
                "d.kvq/inner.kvq": b"", "sub/f.kvq": b"", "e.kvq.txt": b"", "a.kvqx": b"",
                "akvq": b"", "a.kvq.bak": b"", "kvq": b""},
         args=["{dir}"],
         stdout=[adding(*MATCHING), summary(5, 5)],
         after=saved(ansi(["[kvr]\r\n", entries(*MATCHING)]))),
    dict(name="mask: a link to a file counts, a link to a directory does not, a dangling "
              "link is no directory",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi(""), "target.txt": b"x", "real": DIR,
                "file-link.kvq": Symlink("target.txt"), "dir-link.kvq": Symlink("real"),
                "dangling.kvq": Symlink("nowhere")},
         args=["{dir}"],
         stdout=[adding("file-link.kvq", "dangling.kvq"), summary(2, 2)],
         after=saved(ansi(entries("file-link.kvq", "dangling.kvq")))),
    dict(name="mask: wildcard characters are allowed in a kvq file's name",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi(""), "star*.kvq": b"", "what?.kvq": b""},
         args=["{dir}"],
         stdout=[adding("star*.kvq", "what?.kvq"), summary(2, 2)],
         after=saved(ansi(entries("star*.kvq", "what?.kvq")))),
]

# ---------------------------------------------------------------- entry matching

# History lines that name {dir}/a.kvq although they are written differently:
# the rows of the entry spellings shared with the unit tests that are marked
# for a whole run, as (label, line) or (label, line, file).
SPELLINGS = [row for row in _read_entry_spellings() if row.get("scenario")]
MATCHING_ENTRIES = [(row["what"], _about_a_kvq(row["entry"]),
                     *([row["file"]] if "file" in row else []))
                    for row in SPELLINGS if row["listed"]]
for label, line, *file in MATCHING_ENTRIES:
    name = file[0] if file else "a.kvq"
    SCENARIOS.append(dict(
        name=f"entry matches the file: {label}",
        files={"KVR.HST": utf8(["first\r\n", line, "\r\nlast\r\n"]), name: b""},
        args=["{dir}"],
        stdout=[f"Skipping: {name}\r\n", summary(1, 0)]))

# Lines that do not name {dir}/a.kvq: the file is appended, the line kept.
NON_MATCHING_ENTRIES = [(row["what"], _about_a_kvq(row["entry"]))
                        for row in SPELLINGS if not row["listed"] and "file" not in row]
for label, line in NON_MATCHING_ENTRIES:
    SCENARIOS.append(dict(
        name=f"entry does not match: {label}",
        files={"KVR.HST": utf8([line, "\r\n"]), "a.kvq": b""},
        args=["{dir}"],
        stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
        after=saved(utf8([line, "\r\nzf=@{dir}{sep}a.kvq\r\n"]))))

SCENARIOS += [
    dict(name="a file named by two entries is skipped and counted once",
         files={"KVR.HST": utf8("zf=@{dir}{sep}a.kvq\r\nzf=@a.kvq\r\nzf=@{DIR}{sep}A.KVQ\r\n"),
                "a.kvq": b""},
         args=["{dir}"],
         stdout=["Skipping: a.kvq\r\n", summary(1, 0)]),
    dict(name="letters beyond ASCII fold to lower case; a decomposed accent is another name",
         files={"KVR.HST": utf8("zf=@{dir}{sep}ÄRGER.KVQ\r\nzf=@{dir}{sep}cafe\u0301.kvq\r\n"),
                "ärger.kvq": b"", "caf\u00e9.kvq": b""},
         args=["{dir}"],
         stdout=["Skipping: ärger.kvq\r\n", "Adding:   caf\u00e9.kvq\r\n", summary(2, 1)],
         after=saved(utf8("zf=@{dir}{sep}ÄRGER.KVQ\r\nzf=@{dir}{sep}cafe\u0301.kvq\r\n"
                          "zf=@{dir}{sep}caf\u00e9.kvq\r\n"))),
    dict(name="capital I folds to i in a Turkish locale too",
         env={"LANG": "tr_TR.UTF-8"},
         files={"KVR.HST": ansi("zf=@{dir}{sep}INDEX.KVQ\r\n", "cp1254"), "index.kvq": b""},
         args=["{dir}"],
         stdout=["Skipping: index.kvq\r\n", summary(1, 0)]),
]

# ---------------------------------------------------------------- the target directory

# Ways to write the scenario directory that all name it.
TARGET_FORMS = [
    ("a trailing separator", "{dir}{sep}"),
    ("doubled trailing separators", "{dir}{sep}{sep}"),
    ("a trailing dot component", "{dir}{sep}."),
    ("a dot-dot component", "{dir}{sep}sub{sep}..{sep}"),
    ("trailing periods and blanks", "{dir}. ."),
]
for label, target in TARGET_FORMS:
    SCENARIOS.append(dict(
        name=f"target directory written with {label}: no doubled separator, entry matches",
        files={"KVR.HST": utf8("zf=@{dir}{sep}a.kvq\r\n"), "a.kvq": b"", "b.kvq": b"",
               "sub": DIR},
        args=[target],
        stdout=["Skipping: a.kvq\r\n", "Adding:   b.kvq\r\n", summary(2, 1)],
        after=saved(utf8("zf=@{dir}{sep}a.kvq\r\nzf=@{dir}{sep}b.kvq\r\n"))))

SCENARIOS += [
    dict(name="relative target '.': processed once, absolute entries written",
         files={"KVR.HST": utf8("zf=@{dir}{sep}a.kvq\r\n"), "a.kvq": b"", "b.kvq": b""},
         args=["."],
         stdout=["Skipping: a.kvq\r\n", "Adding:   b.kvq\r\n", summary(2, 1)],
         after=saved(utf8("zf=@{dir}{sep}a.kvq\r\nzf=@{dir}{sep}b.kvq\r\n"))),
    dict(name="relative target 'sub': its own history, not sub below sub",
         files={"sub/KVR.HST": utf8("zf=@{dir}{sep}sub{sep}a.kvq\r\n"), "sub/a.kvq": b"",
                "sub/b.kvq": b"", "sub/sub/KVR.HST": utf8("decoy\r\n"), "sub/sub/c.kvq": b""},
         args=["sub"],
         stdout=["Skipping: a.kvq\r\n", "Adding:   b.kvq\r\n", summary(2, 1)],
         after=saved(utf8("zf=@{dir}{sep}sub{sep}a.kvq\r\nzf=@{dir}{sep}sub{sep}b.kvq\r\n"),
                     "sub/")),
    dict(name="relative target '../x' from a sibling directory",
         files={"x/KVR.HST": ansi(""), "x/a.kvq": b"", "y": DIR},
         cwd="y",
         args=["..{sep}x"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}x{sep}a.kvq\r\n"), "x/")),
    dict(name="relative target that does not exist: the message names the full path",
         files={"KVR.HST": ansi(""), "a.kvq": b""},
         args=["missing"],
         stderr=error('EFOpenError: Cannot open file "{dir}{sep}missing{sep}KVR.HST". '
                      "{errtext:path_not_found}")),
    dict(name="a second argument is ignored",
         files={"one/KVR.HST": ansi(""), "one/a.kvq": b"",
                "two/KVR.HST": ansi(""), "two/b.kvq": b""},
         args=["{dir}{sep}one", "{dir}{sep}two"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}one{sep}a.kvq\r\n"), "one/")),
    dict(name="an empty first argument gives way to the next one",
         files={"KVR.HST": ansi(""), "sub/KVR.HST": ansi(""), "sub/a.kvq": b""},
         args=["", "{dir}{sep}sub"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}sub{sep}a.kvq\r\n"), "sub/")),
    dict(name="an empty argument alone is no argument: the current directory",
         files={"KVR.HST": ansi(""), "a.kvq": b""},
         args=[""],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}a.kvq\r\n"))),
]

# ---------------------------------------------------------------- host lookup

SCENARIOS += [
    dict(name="no argument: KVR64.EXE on the search path gives its directory",
         files={"host/KVR64.EXE": b"MZ", "host/KVR.HST": utf8("zf=@{dir}{sep}host{sep}a.kvq\r\n"),
                "host/a.kvq": b"", "host/b.kvq": b"",
                "work/KVR.HST": utf8("decoy\r\n"), "work/c.kvq": b""},
         cwd="work",
         path=["host"],
         stdout=["Skipping: a.kvq\r\n", "Adding:   b.kvq\r\n", summary(2, 1)],
         after=saved(utf8("zf=@{dir}{sep}host{sep}a.kvq\r\nzf=@{dir}{sep}host{sep}b.kvq\r\n"),
                     "host/")),
    dict(name="no argument: KVR.EXE alone is ignored on a 64-bit system",
         files={"host/KVR.EXE": b"MZ", "host/KVR.HST": ansi(""), "host/a.kvq": b"",
                "KVR.HST": ansi(""), "c.kvq": b""},
         path=["host"],
         stdout=["Adding:   c.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}c.kvq\r\n"))),
    dict(name="no argument: KVR64.EXE is taken over an earlier KVR.EXE",
         files={"h32/KVR.EXE": b"MZ", "h32/KVR.HST": ansi(""), "h32/a.kvq": b"",
                "h64/KVR64.EXE": b"MZ", "h64/KVR.HST": ansi(""), "h64/b.kvq": b""},
         path=["h32", "h64"],
         stdout=["Adding:   b.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}h64{sep}b.kvq\r\n"), "h64/")),
    dict(name="no argument: the first directory of the search path that holds it",
         files={"first/KVR64.EXE": b"MZ", "first/KVR.HST": ansi(""), "first/a.kvq": b"",
                "second/KVR64.EXE": b"MZ", "second/KVR.HST": ansi(""), "second/b.kvq": b""},
         path=["first", "second"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}first{sep}a.kvq\r\n"), "first/")),
    dict(name="no argument: the host's name matches without regard to letter case",
         files={"host/Kvr64.Exe": b"MZ", "host/KVR.HST": ansi(""), "host/a.kvq": b""},
         path=["host"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}host{sep}a.kvq\r\n"), "host/")),
    dict(name="no argument: a directory named KVR64.EXE is not the host",
         modes=POSIX_ONLY,
         files={"first/KVR64.EXE": DIR, "first/KVR.HST": ansi(""), "first/a.kvq": b"",
                "second/KVR64.EXE": b"MZ", "second/KVR.HST": ansi(""), "second/b.kvq": b""},
         path=["first", "second"],
         stdout=["Adding:   b.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}second{sep}b.kvq\r\n"), "second/")),
    dict(name="no argument: a relative directory of PATH is taken against the current one",
         modes=POSIX_ONLY,
         files={"host/KVR64.EXE": b"MZ", "host/KVR.HST": ansi(""), "host/a.kvq": b""},
         env={"PATH": "host"},
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}host{sep}a.kvq\r\n"), "host/")),
    dict(name="no argument and no host: the current directory",
         files={"work/KVR.HST": ansi(""), "work/a.kvq": b"", "empty": DIR},
         cwd="work",
         path=["empty"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}work{sep}a.kvq\r\n"), "work/")),
    dict(name="no argument: the host directory keeps its trailing separator, so 247 "
              "characters and the separator are too long",
         long_dir=247,
         files={"{long}/KVR64.EXE": b"MZ", "{long}/KVR.HST": ansi(""), "{long}/a.kvq": b""},
         path=["{long}"],
         stderr=error(TOO_LONG)),
    dict(name="current directory by $PWD when it names the same directory",
         modes=POSIX_ONLY,
         files={"real/KVR.HST": ansi(""), "real/a.kvq": b"", "link": Symlink("real")},
         cwd="link",
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}link{sep}a.kvq\r\n"), "real/")),
    dict(name="current directory by its physical path when $PWD names another",
         modes=POSIX_ONLY,
         files={"real/KVR.HST": ansi(""), "real/a.kvq": b"", "link": Symlink("real"),
                "elsewhere": DIR},
         cwd="link",
         pwd="elsewhere",
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("zf=@{dir}{sep}real{sep}a.kvq\r\n"), "real/")),
]

# ---------------------------------------------------------------- encodings

# (locale environment, code page, a loaded line, a listed name, a new name)
ANSI_LOCALES = [
    ({"LANG": "en_US.UTF-8"}, "cp1252", "Grüße", "ü.kvq", "é.kvq"),
    ({"LANG": "ru_RU.UTF-8"}, "cp1251", "Привет", "ж.kvq", "щ.kvq"),
    # Both names hold a byte 5C, the backslash, as their second byte.
    ({"LANG": "ja_JP.UTF-8"}, "cp932", "日本語", "表.kvq", "ソ.kvq"),
    ({"LANG": "zh_TW.UTF-8"}, "cp950", "中文", "測.kvq", "試.kvq"),
    ({"LANG": "sr_RS.UTF-8@latin"}, "cp1250", "Đorđe", "č.kvq", "ž.kvq"),
    ({"LC_ALL": "ru_RU.UTF-8", "LANG": "ja_JP.UTF-8"}, "cp1251", "Мир", "ё.kvq", "й.kvq"),
    ({"LC_ALL": "", "LC_CTYPE": "el_GR.UTF-8", "LANG": "ja_JP.UTF-8"}, "cp1253", "Καλημέρα",
     "α.kvq", "β.kvq"),
]
for env, codec, loaded, listed, new in ANSI_LOCALES:
    history = f"[{loaded}]\r\nzf=@{{dir}}{{sep}}{listed}\r\n"
    shown = " ".join(f"{k}={v}" for k, v in env.items())
    SCENARIOS.append(dict(
        name=f"ANSI history without a mark, {shown}: {codec} both ways",
        env=env,
        files={"KVR.HST": ansi(history, codec), listed: b"", new: b""},
        args=["{dir}"],
        stdout=[f"Skipping: {listed}\r\n", f"Adding:   {new}\r\n", summary(2, 1)],
        after=saved(ansi(history + f"zf=@{{dir}}{{sep}}{new}\r\n", codec))))

UNICODE_TEXT = "Grüße, Привет, 日本, 😀\r\nzf=@{dir}{sep}ü.kvq\r\n"
for label, codec in (("UTF-8", utf8), ("UTF-16 little-endian", utf16le),
                     ("UTF-16 big-endian", utf16be)):
    SCENARIOS.append(dict(
        name=f"{label} mark: any character both ways, saved with the same mark",
        files={"KVR.HST": codec(UNICODE_TEXT), "ü.kvq": b"", "日本.kvq": b""},
        args=["{dir}"],
        stdout=["Skipping: ü.kvq\r\n", "Adding:   日本.kvq\r\n", summary(2, 1)],
        after=saved(codec(UNICODE_TEXT + "zf=@{dir}{sep}日本.kvq\r\n"))))

# (loaded text, the lines it is saved as)
LINE_CUTS = [
    ("a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd\r\n"),
    ("a\n\rb", "a\r\n\r\nb\r\n"),
    ("a\r\r\nb", "a\r\n\r\nb\r\n"),
    ("a\r\n\r\n", "a\r\n\r\n"),
    ("\r\n", "\r\n"),
    ("  blanks \t\r\n\t\r\n   \r\n", "  blanks \t\r\n\t\r\n   \r\n"),
]
for loaded, lines in LINE_CUTS:
    SCENARIOS.append(dict(
        name=f"line ends {loaded!r} are saved as {lines!r}",
        files={"KVR.HST": utf8(loaded), "a.kvq": b""},
        args=["{dir}"],
        stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
        after=saved(utf8(lines + "zf=@{dir}{sep}a.kvq\r\n"))))
SCENARIOS += [
    dict(name="line ends cut the same way in ANSI",
         files={"KVR.HST": ansi("a\nb\r\nc\rd"), "a.kvq": b""},
         args=["{dir}"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(ansi("a\r\nb\r\nc\r\nd\r\nzf=@{dir}{sep}a.kvq\r\n"))),
    dict(name="line ends cut the same way in UTF-16 big-endian",
         files={"KVR.HST": utf16be("a\n\rb\r\r\nc"), "a.kvq": b""},
         args=["{dir}"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(utf16be("a\r\n\r\nb\r\n\r\nc\r\nzf=@{dir}{sep}a.kvq\r\n"))),
]

# Files that are nothing but a mark, or nothing at all.
for label, before, after in [
        ("only the UTF-8 mark", b"\xef\xbb\xbf", utf8("zf=@{dir}{sep}a.kvq\r\n")),
        ("only the UTF-16 little-endian mark", b"\xff\xfe", utf16le("zf=@{dir}{sep}a.kvq\r\n")),
        ("an empty file, read as ANSI", b"", ansi("zf=@{dir}{sep}a.kvq\r\n")),
        ("FF FE and three bytes: one character, the odd byte dropped", b"\xff\xfeA\x00B",
         utf16le("A\r\nzf=@{dir}{sep}a.kvq\r\n"))]:
    SCENARIOS.append(dict(
        name=f"history holding {label}",
        files={"KVR.HST": before, "a.kvq": b""},
        args=["{dir}"],
        stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
        after=saved(after)))

# Bytes that cannot be decoded: the load fails before any line is written.
UNDECODABLE = [
    ("FF FE and one byte", b"\xff\xfeA"),
    ("FE FF and one byte", b"\xfe\xffA"),
    ("invalid UTF-8 right after the mark", b"\xef\xbb\xbf\xffgood\r\nzf=@x\r\n"),
    ("invalid UTF-8 in the middle", b"\xef\xbb\xbfgood\r\nbad \x80 byte\r\nmore\r\n"),
    ("UTF-8 cut short at the very end", b"\xef\xbb\xbfgood\r\nmore\r\n\xe2\x82"),
    ("an encoded surrogate in UTF-8", b"\xef\xbb\xbfgood \xed\xa0\x80\r\n"),
    ("an overlong form in UTF-8", b"\xef\xbb\xbfgood \xc0\xaf\r\n"),
]
for label, content in UNDECODABLE:
    SCENARIOS.append(dict(
        name=f"cannot decode: {label}",
        files={"KVR.HST": content, "a.kvq": b""},
        args=["{dir}"],
        stderr=error(NO_MAPPING)))

# ---------------------------------------------------------------- lossless saves

SCENARIOS += [
    dict(name="NUL in a UTF-8 history: nothing saved, the line named",
         files={"KVR.HST": utf8("a\r\nb\x00c\r\nd\r\n"), "n.kvq": b""},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error(NUL_IN_FILE % 2)),
    dict(name="NUL in an ANSI history: nothing saved, the line named",
         files={"KVR.HST": b"first\r\nsecond\r\nthi\x00rd\r\nfourth\r\n", "n.kvq": b""},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error(NUL_IN_FILE % 3)),
    dict(name="FF FE 00 00: UTF-16 text starting with NUL, line 1 named",
         files={"KVR.HST": b"\xff\xfe\x00\x00A\x00\r\x00\n\x00", "n.kvq": b""},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error(NUL_IN_FILE % 1)),
    dict(name="NUL in the history with nothing to append: a normal run",
         files={"KVR.HST": utf8("zf=@{dir}{sep}n.kvq\r\nb\x00c\r\n"), "n.kvq": b""},
         args=["{dir}"],
         stdout=["Skipping: n.kvq\r\n", summary(1, 0)]),
    dict(name="ANSI bytes that a conversion would change (932): written back as they were read",
         env={"LANG": "ja_JP.UTF-8"},
         files={"KVR.HST": b"[kvr]\r\nok \x93\xfa\x96\x7b\r\nNEC \xed\x40 kanji\r\n",
                "n.kvq": b""},
         args=["{dir}"],
         stdout=["Adding:   n.kvq\r\n", summary(1, 1)],
         after=saved(joined(b"[kvr]\r\nok \x93\xfa\x96\x7b\r\nNEC \xed\x40 kanji\r\n",
                            ansi("zf=@{dir}{sep}n.kvq\r\n")))),
    dict(name="ANSI bytes that a conversion would change, nothing to append: a normal run",
         env={"LANG": "ja_JP.UTF-8"},
         files={"KVR.HST": b"[kvr]\r\nNEC \xed\x40 kanji\r\n", "notes.txt": b""},
         args=["{dir}"],
         stdout=summary(0, 0)),
    dict(name="a new name outside the ANSI code page: nothing saved",
         files={"KVR.HST": ansi("one\r\ntwo\r\n"), "я.kvq": b""},
         args=["{dir}"],
         stdout="Adding:   я.kvq\r\n",
         stderr=error(LINE_CANNOT_BE_SAVED % 3)),
    dict(name="the same name in a UTF-8 history is saved",
         files={"KVR.HST": utf8("one\r\ntwo\r\n"), "я.kvq": b""},
         args=["{dir}"],
         stdout=["Adding:   я.kvq\r\n", summary(1, 1)],
         after=saved(utf8("one\r\ntwo\r\nzf=@{dir}{sep}я.kvq\r\n"))),
]

# A loaded line that reads back as the same text is written back with the
# bytes it was read from, and only the new entry is converted, as (locale,
# the line's bytes, what they are):
# - a code of a character that the code page also writes with another,
#   usual, code;
# - a byte that a single-byte code page leaves undefined, which reads as a
#   stand-in character that the code page would write back as another byte.
KEPT_BYTES = [
    ("ja_JP.UTF-8", b"\x87\x90", "the second code 87 90 of U+2252, usually 81 E0"),
    ("ja_JP.UTF-8", b"\xed\x40", "the second code ED 40 of U+7E8A, usually FA 5C"),
    ("ja_JP.UTF-8", b"\xee\xef", "the second code EE EF of U+2170, usually FA 40"),
    ("ja_JP.UTF-8", b"\xee\xfa", "the second code EE FA of U+FFE4, usually FA 55"),
    ("ja_JP.UTF-8", b"\xfa\x4a", "the second code FA 4A of U+2160, usually 87 54"),
    ("zh_TW.UTF-8", b"\xa2\xcc", "the second code A2 CC of U+5341, usually A4 51"),
    ("zh_TW.UTF-8", b"\xf9\xfa", "the second code F9 FA of U+256D, usually A2 7E"),
    ("el_GR.UTF-8", b"x\xd2", "the byte D2 that 1253 leaves undefined"),
    ("el_GR.UTF-8", b"x\xff", "the byte FF that 1253 leaves undefined"),
]
for locale, line, what in KEPT_BYTES:
    SCENARIOS.append(dict(
        name=f"{locale}: {what}, written back as it was",
        env={"LC_ALL": locale},
        files={"KVR.HST": line + b"\r\n", "a.kvq": b""},
        args=["{dir}"],
        stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
        after=saved(joined(line + b"\r\n", ansi("zf=@{dir}{sep}a.kvq\r\n")))))

# A lead byte cut off from its second byte reads back as the same stand-in
# character wherever a line end follows it, so it is written back too: as
# (locale, loaded bytes, the loaded part of the saved bytes, modes). Wine
# runs only in the locales of scripts/lib/wine_locales.txt.
CUT_OFF_LEAD_BYTES = [
    ("ja_JP.UTF-8", b"x\x81\r\n", b"x\x81\r\n", ("posix", "wine")),
    ("ja_JP.UTF-8", b"x\r\ny\x81", b"x\r\ny\x81\r\n", ("posix", "wine")),
    ("zh_TW.UTF-8", b"x\xa4\r\n", b"x\xa4\r\n", ("posix", "wine")),
    ("zh_CN.UTF-8", b"x\x81\r\n", b"x\x81\r\n", POSIX_ONLY),
    ("ko_KR.UTF-8", b"x\r\ny\x81", b"x\r\ny\x81\r\n", POSIX_ONLY),
]
for locale, loaded, kept, modes in CUT_OFF_LEAD_BYTES:
    SCENARIOS.append(dict(
        name=f"{locale}: a lead byte cut off from its second byte in {loaded.hex(' ').upper()}, "
             "written back",
        modes=modes,
        env={"LC_ALL": locale},
        files={"KVR.HST": loaded, "a.kvq": b""},
        args=["{dir}"],
        stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
        after=saved(joined(kept, ansi("zf=@{dir}{sep}a.kvq\r\n")))))

# Before a lone LF, the two readings part: the Linux build reads the lead
# byte on its own and the LF as a line end; Windows (as Wine has it) takes
# the LF for the second byte, so that x and y are one line, which no line
# end the save could write after the lead byte reads back as.
SCENARIOS += [
    dict(name="ja_JP.UTF-8: a lead byte before a lone LF, read on its own: written back, the "
              "line ends as CR LF",
         modes=POSIX_ONLY,
         env={"LC_ALL": "ja_JP.UTF-8"},
         files={"KVR.HST": b"x\x81\ny", "a.kvq": b""},
         args=["{dir}"],
         stdout=["Adding:   a.kvq\r\n", summary(1, 1)],
         after=saved(joined(b"x\x81\r\ny\r\n", ansi("zf=@{dir}{sep}a.kvq\r\n")))),
    dict(name="ja_JP.UTF-8: a lead byte that takes the lone LF after it: nothing saved, the "
              "line named",
         modes=("wine",),
         env={"LC_ALL": "ja_JP.UTF-8"},
         files={"KVR.HST": b"x\x81\ny", "a.kvq": b""},
         args=["{dir}"],
         stdout="Adding:   a.kvq\r\n",
         stderr=error(LINE_CANNOT_BE_SAVED % 1)),
]

# A NUL that starts line 2, with bytes after it that would not come back
# the same: the NUL's line is named, not the line before it, as (locale,
# what follows the NUL).
for locale, after_nul in (("ja_JP.UTF-8", b"\x80"), ("ja_JP.UTF-8", b"\x87\x90"),
                          ("el_GR.UTF-8", b"\xd2")):
    SCENARIOS.append(dict(
        name=f"{locale}: a NUL that starts line 2, {after_nul.hex(' ').upper()} after it: "
             "line 2 named",
        env={"LC_ALL": locale},
        files={"KVR.HST": b"x\r\n\x00" + after_nul, "a.kvq": b""},
        args=["{dir}"],
        stdout="Adding:   a.kvq\r\n",
        stderr=error(NUL_IN_FILE % 2)))

# A name that is not valid UTF-8 names no file once written in any encoding.
for label, history in (("a UTF-8", utf8("one\r\n")), ("a UTF-16", utf16le("one\r\n")),
                       ("an ANSI", ansi("one\r\n"))):
    SCENARIOS.append(dict(
        name=f"a file name that is not valid UTF-8 is not written into {label} history",
        modes=POSIX_ONLY,
        files={"KVR.HST": history, "\udcff\udcfe.kvq": b""},
        args=["{dir}"],
        stdout="Adding:   \udcff\udcfe.kvq\r\n",
        stderr=error(LINE_CANNOT_BE_SAVED % 2)))
SCENARIOS.append(dict(
    name="such names on files that are not kvq files: a normal run",
    modes=POSIX_ONLY,
    files={"KVR.HST": ansi("one\r\n"), "я.txt": b"", "\udcff\udcfe.txt": b""},
    args=["{dir}"],
    stdout=summary(0, 0)))

# ---------------------------------------------------------------- failures

SCENARIOS += [
    dict(name="missing history file: EFOpenError with the full path, nothing created",
         files={"a.kvq": b""},
         args=["{dir}"],
         stderr=error('EFOpenError: Cannot open file "{dir}{sep}KVR.HST". '
                      "{errtext:file_not_found}")),
    dict(name="history file that is a directory",
         files={"KVR.HST": DIR, "a.kvq": b""},
         args=["{dir}"],
         stderr=error('EFOpenError: Cannot open file "{dir}{sep}KVR.HST". '
                      "{errtext:is_a_directory}")),
    dict(name="history file that is a FIFO: refused without blocking",
         modes=POSIX_ONLY,
         files={"KVR.HST": FIFO, "a.kvq": b""},
         args=["{dir}"],
         stderr=error('EFOpenError: Cannot open file "{dir}{sep}KVR.HST". '
                      "{errtext:not_supported}")),
    dict(name="history file that cannot be read",
         modes=POSIX_ONLY,
         unprivileged=True,
         files={"KVR.HST": ansi("a\r\n"), "a.kvq": b""},
         chmod={"KVR.HST": 0o000},
         args=["{dir}"],
         stderr=error('EFOpenError: Cannot open file "{dir}{sep}KVR.HST". '
                      "{errtext:access_denied}")),
    dict(name="target directory missing: the load fails first",
         files={"KVR.HST": ansi(""), "a.kvq": b""},
         args=["{dir}{sep}missing"],
         stderr=error('EFOpenError: Cannot open file "{dir}{sep}missing{sep}KVR.HST". '
                      "{errtext:path_not_found}")),
    dict(name="target that is a file",
         files={"plain.txt": b"", "KVR.HST": ansi("")},
         args=["{dir}{sep}plain.txt"],
         stderr=error('EFOpenError: Cannot open file "{dir}{sep}plain.txt{sep}KVR.HST". '
                      "{errtext:not_a_directory}")),
]

# A missing directory: the check must come before the load to give this error.
for label, character in (("<", "<"), (">", ">"), ("vertical bar", "|"), ("tab", "\t"),
                         ("U+0001", "\x01"), ("U+001F", "\x1f"), ("double quote", '"')):
    SCENARIOS.append(dict(
        name=f"target holding {label}: refused before the history is read",
        modes=POSIX_ONLY if character == '"' else ("posix", "wine"),
        files={"KVR.HST": ansi(""), "a.kvq": b""},
        args=["{dir}{sep}a" + character + "b"],
        stderr=error(INVALID_PATH)))

NAME_OF_24 = "n" * 20 + ".kvq"
NAME_OF_34 = "m" * 30 + ".kvq"

SCENARIOS += [
    dict(name="target of 247 characters: processed",
         long_dir=247,
         files={"{long}/KVR.HST": utf8("zf=@{long}{sep}a.kvq\r\n"), "{long}/a.kvq": b"",
                "{long}/b.kvq": b""},
         args=["{long}"],
         stdout=["Skipping: a.kvq\r\n", "Adding:   b.kvq\r\n", summary(2, 1)],
         after=saved(utf8("zf=@{long}{sep}a.kvq\r\nzf=@{long}{sep}b.kvq\r\n"), "{long}/")),
    # Entries whose full paths are longer than the room the first expansion
    # is given: the expansion is asked for again with the room it needs.
    dict(name="target of 247 characters: a relative entry whose full path passes 260 characters",
         long_dir=247,
         files={"{long}/KVR.HST": utf8(f"zf=@{NAME_OF_24}\r\n"), "{long}/" + NAME_OF_24: b"",
                "{long}/b.kvq": b""},
         args=["{long}"],
         stdout=[f"Skipping: {NAME_OF_24}\r\n", "Adding:   b.kvq\r\n", summary(2, 1)],
         after=saved(utf8(f"zf=@{NAME_OF_24}\r\nzf=@{{long}}{{sep}}b.kvq\r\n"), "{long}/")),
    dict(name="target of 247 characters: an entry of more than 260 characters with a .. in it",
         long_dir=247,
         files={"{long}/KVR.HST": utf8(f"zf=@{{long}}{{sep}}x{{sep}}..{{sep}}{NAME_OF_34}\r\n"),
                "{long}/" + NAME_OF_34: b"", "{long}/b.kvq": b""},
         args=["{long}"],
         stdout=[f"Skipping: {NAME_OF_34}\r\n", "Adding:   b.kvq\r\n", summary(2, 1)],
         after=saved(utf8(f"zf=@{{long}}{{sep}}x{{sep}}..{{sep}}{NAME_OF_34}\r\n"
                          "zf=@{long}{sep}b.kvq\r\n"), "{long}/")),
    dict(name="target of 248 characters: too long, after the load, before any line",
         long_dir=248,
         files={"{long}/KVR.HST": utf8("zf=@{long}{sep}a.kvq\r\n"), "{long}/a.kvq": b"",
                "{long}/b.kvq": b""},
         args=["{long}"],
         stderr=error(TOO_LONG)),
    dict(name="target of 248 characters without a history: the load fails first",
         long_dir=248,
         files={"{long}/a.kvq": b""},
         args=["{long}"],
         stderr=error('EFOpenError: Cannot open file "{long}{sep}KVR.HST". '
                      "{errtext:file_not_found}")),
    dict(name="target of 247 characters with a trailing separator: too long",
         long_dir=247,
         files={"{long}/KVR.HST": ansi(""), "{long}/a.kvq": b""},
         args=["{long}{sep}"],
         stderr=error(TOO_LONG)),
    dict(name="target holding ':': path format not supported, after the load",
         modes=POSIX_ONLY,
         files={"a:b/KVR.HST": ansi("x\r\n"), "a:b/n.kvq": b""},
         args=["{dir}{sep}a:b"],
         stderr=error("ENotSupportedException: The path format is not supported")),
]
# A kvq file whose name the path rules refuse: the scan stops there, the lines
# for files met before it stay written, nothing is saved.
LISTED = tuple(f"listed-{i}.kvq" for i in range(1, 9))
for label, bad in (("a double quote", 'q"uote.kvq'), ("a tab", "tab\t.kvq"),
                   ("U+0001", "ctl\x01.kvq"), ("<", "lt<.kvq"), (">", "gt>.kvq"),
                   ("a vertical bar", "bar|.kvq")):
    SCENARIOS.append(dict(
        name=f"kvq file name holding {label}: EArgumentException, earlier lines kept",
        modes=POSIX_ONLY,
        files={"KVR.HST": ansi([f"zf=@{{dir}}{{sep}}{n}\r\n" for n in LISTED]),
               **{n: b"" for n in LISTED}, bad: b"", "new.kvq": b""},
        args=["{dir}"],
        stdout=Listed(LISTED, "Skipping: {name}\r\n", before=bad),
        stderr=error(INVALID_PATH)))

SCENARIOS += [
    dict(name="directory that cannot be written: EFCreateError for the temporary file",
         modes=POSIX_ONLY,
         unprivileged=True,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b""},
         chmod={".": 0o555},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error('EFCreateError: Cannot create file "{dir}{sep}KVR.~ST". '
                      "{errtext:access_denied}")),
    dict(name="read-only temporary file left over: EFCreateError",
         modes=POSIX_ONLY,
         unprivileged=True,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b"", "KVR.~ST": b"old"},
         chmod={"KVR.~ST": 0o444},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error('EFCreateError: Cannot create file "{dir}{sep}KVR.~ST". '
                      "{errtext:access_denied}")),
    dict(name="temporary file name taken by a directory: EFCreateError",
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b"", "KVR.~ST": DIR},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error('EFCreateError: Cannot create file "{dir}{sep}KVR.~ST". '
                      "{errtext:is_a_directory}")),
    dict(name="temporary file that is a link: not followed, nothing written through it",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b"", "victim.txt": b"precious",
                "KVR.~ST": Symlink("victim.txt")},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error('EFCreateError: Cannot create file "{dir}{sep}KVR.~ST". '
                      "{errtext:symlink_loop}")),
    dict(name="temporary file that is a dangling link: nothing created at its target",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b"", "KVR.~ST": Symlink("would-be-made")},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error('EFCreateError: Cannot create file "{dir}{sep}KVR.~ST". '
                      "{errtext:symlink_loop}")),
    dict(name="temporary file that is a hard link to another file: that file kept",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b"", "victim.txt": b"precious",
                "KVR.~ST": HardLink("victim.txt")},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error('EFCreateError: Cannot create file "{dir}{sep}KVR.~ST". '
                      "{errtext:too_many_links}")),
    dict(name="an existing backup is replaced by the previous history",
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b"",
                "KVR.HST.BAK": b"an older backup, longer than the history"},
         args=["{dir}"],
         stdout=["Adding:   n.kvq\r\n", summary(1, 1)],
         after=saved(ansi("a\r\nzf=@{dir}{sep}n.kvq\r\n"))),
    dict(name="a temporary file left by a failed run is overwritten and then gone",
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b"",
                "KVR.~ST": b"left by an earlier run that failed, and longer than the new file"},
         args=["{dir}"],
         stdout=["Adding:   n.kvq\r\n", summary(1, 1)],
         after=saved(ansi("a\r\nzf=@{dir}{sep}n.kvq\r\n"))),
    dict(name="the new history keeps the old one's permission bits",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b""},
         chmod={"KVR.HST": 0o640},
         args=["{dir}"],
         stdout=["Adding:   n.kvq\r\n", summary(1, 1)],
         after=saved(ansi("a\r\nzf=@{dir}{sep}n.kvq\r\n"))),
    dict(name="a replacement that fails: EOSError in two lines, the new content left in "
              "the temporary file",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b"", "KVR.HST.BAK/keep.txt": b"kept"},
         args=["{dir}"],
         stdout="Adding:   n.kvq\r\n",
         stderr=error("EOSError: System Error.  Code: {errcode:is_a_directory}.\r\n"
                      "{errtext:is_a_directory}"),
         after={"KVR.~ST": ansi("a\r\nzf=@{dir}{sep}n.kvq\r\n")}),
]

# ---------------------------------------------------------------- the console

LONG_NAMES = tuple(f"file-with-a-rather-long-name-number-{i}.kvq" for i in range(1, 5))
SLOW_READ_NAMES = tuple(f"written-faster-than-the-pipe-is-read-{i:04d}.kvq"
                        for i in range(1, 2501))
SCENARIOS += [
    # Under Wine a closed descriptor still gives the program a handle; the
    # Windows build is shown a missing one by a launcher of its own.
    dict(name="standard output closed: the first line fails with I/O error 105, nothing saved",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b""},
         args=["{dir}"],
         stdout_to="closed",
         stderr=error("EInOutError: I/O error 105")),
    dict(name="standard output closed: the summary line fails",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n")},
         args=["{dir}"],
         stdout_to="closed",
         stderr=error("EInOutError: I/O error 105")),
    dict(name="standard output on /dev/full: a device, so the first line fails",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b""},
         args=["{dir}"],
         stdout_to="full",
         stderr=error("EInOutError: I/O error {errcode:disk_full}")),
    dict(name="standard output a pipe nobody reads: the write that fills the buffer fails",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), **{n: b"" for n in LONG_NAMES}},
         args=["{dir}"],
         stdout_to="broken_pipe",
         stderr=error("EInOutError: I/O error {errcode:broken_pipe}")),
    dict(name="standard output a pipe nobody reads: the last writes are not reported",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), "n.kvq": b""},
         args=["{dir}"],
         stdout_to="broken_pipe",
         after=saved(ansi("a\r\nzf=@{dir}{sep}n.kvq\r\n"))),
    # Some 140 kB of lines, twice what the pipe holds and more.
    dict(name="standard output a non-blocking pipe read slowly: the tool waits, every byte "
              "arrives",
         modes=POSIX_ONLY,
         files={"KVR.HST": ansi("a\r\n"), **{n: b"" for n in SLOW_READ_NAMES}},
         args=["{dir}"],
         stdout_to="slow_nonblocking_pipe",
         stdout=[adding(*SLOW_READ_NAMES), summary(len(SLOW_READ_NAMES), len(SLOW_READ_NAMES))],
         after=saved(ansi(["a\r\n", entries(*SLOW_READ_NAMES)]))),
    dict(name="standard error closed: a failure that cannot be reported gives exit status 1",
         modes=POSIX_ONLY,
         files={"a.kvq": b""},
         args=["{dir}"],
         stderr_to="closed",
         status=1),
]
