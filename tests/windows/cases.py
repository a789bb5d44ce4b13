"""The cases only a Windows build has, as one table; the end-to-end suite runs
them (tests/e2e/test_windows_cases.py).

Each case names the files it starts from, how the tool is started, and what
must come out: standard output, standard error (both in code page 1252, the
ANSI code page the cases run under, since both streams are pipes), every
file of the folder afterwards, and how many names the files it counts have.
"""

from case_types import (ABSENT, CRLF, DIR, Args, Case, HardLink, Held, Raw, ansi, utf8_bom,
                        utf16le_bom)


def lines(*texts):
    return "".join(text + CRLF for text in texts)


def summary(found, added):
    return f"{found} files found; {added} files added to KVR.HST." + CRLF


def entry(*parts):
    """The history line for the file `parts` below the case's folder."""
    return "zf=@{root}\\" + "\\".join(parts)


# A history file with one line that is no entry, and one that names a.kvq
# in the folder `where`.
def plain_history():
    return ansi(lines("[history]"))


def history_listing_a(where):
    return ansi(lines("[history]", entry(where, "a.kvq")))


def history_after(where, *names):
    return ansi(lines("[history]", *(entry(where, name) for name in names)))


# The host's two executables in two folders of their own, each beside a
# history file, and a current folder that has one too: whichever folder the
# tool picks is the one whose history file changes.
HOSTS = {
    "h32/KVR.EXE": b"MZ",
    "h32/KVR.HST": plain_history(),
    "h32/a.kvq": b"",
    "h64/KVR64.EXE": b"MZ",
    "h64/KVR.HST": history_listing_a("h64"),
    "h64/a.kvq": b"",
    "h64/b.kvq": b"",
    "cwd/KVR.HST": plain_history(),
    "cwd/a.kvq": b"",
}
# The 32-bit host's folder comes first on the search path, so that a search
# for the wrong name would find it.
BOTH_HOSTS = ("h32", "h64")
HOST_64_PICKED = {
    "h64/KVR.HST": history_after("h64", "a.kvq", "b.kvq"),
    "h64/KVR.HST.BAK": history_listing_a("h64"),
}
HOST_64_OUTPUT = lines("Skipping: a.kvq", "Adding:   b.kvq") + summary(2, 1)
CWD_PICKED = {
    "cwd/KVR.HST": history_after("cwd", "a.kvq"),
    "cwd/KVR.HST.BAK": plain_history(),
}
CWD_OUTPUT = lines("Adding:   a.kvq") + summary(1, 1)

# A folder x to name on the command line, and a folder y that must stay
# as it is.
X_AND_Y = {
    "x/KVR.HST": plain_history(),
    "x/a.kvq": b"",
    "y/KVR.HST": plain_history(),
    "y/a.kvq": b"",
}
X_PICKED = {
    "x/KVR.HST": history_after("x", "a.kvq"),
    "x/KVR.HST.BAK": plain_history(),
}
ONE_ADDED = lines("Adding:   a.kvq") + summary(1, 1)

# The plain target folder t: one new kvq file.
T = {"t/KVR.HST": plain_history(), "t/a.kvq": b""}
T_ARG = r"{root}\t"
T_NEW = history_after("t", "a.kvq")
T_PICKED = {"t/KVR.HST": T_NEW, "t/KVR.HST.BAK": plain_history()}

# A history of one line and a new kvq file in t, and beside t a file that no
# run may touch: it keeps its bytes and its single name.
H = {"t/KVR.HST": ansi(lines("h")), "t/a.kvq": b""}
H_PICKED = {"t/KVR.HST": ansi(lines("h", entry("t", "a.kvq"))),
            "t/KVR.HST.BAK": ansi(lines("h"))}
OUTSIDE = {"outside.txt": ansi(lines("secret"))}
ONE_NAME_EACH = {"outside.txt": 1, "t/KVR.HST": 1, "t/KVR.HST.BAK": 1}
TEMPORARY_NOT_CREATED = r'EFCreateError: Cannot create file "{root}\t\KVR.~ST". '

# Every byte from 80 to 9F, which code page 1252 maps partly to letters and
# partly to nothing at all; the system maps the latter to the control
# characters of the same number, so that all of them come back as they were.
ANSI_HIGH_BYTES = bytes(range(0x80, 0xA0))
ANSI_HISTORY = b"[" + ANSI_HIGH_BYTES + b"]\r\n" + b"note " + bytes(range(0xA0, 0x100)) + b"\r\n"

CASES = [
    # The host lookup: a 64-bit system searches for KVR64.EXE only, from a
    # 64-bit build and from a 32-bit build under WoW64 alike, and its folder
    # ends in a backslash, which the entries must not double.
    Case("no_argument_finds_the_64_bit_host", HOSTS, Args(), cwd="cwd", search=BOTH_HOSTS,
         stdout=HOST_64_OUTPUT, changes=HOST_64_PICKED),
    Case("no_argument_ignores_the_32_bit_host", HOSTS, Args(), cwd="cwd", search=("h32",),
         stdout=CWD_OUTPUT, changes=CWD_PICKED),
    Case("no_host_on_the_search_path_takes_the_current_folder", HOSTS, Args(), cwd="cwd",
         stdout=CWD_OUTPUT, changes=CWD_PICKED),

    # Raw command lines, exactly as another program may write them. The
    # 64-bit host is on the search path, so "no argument" shows as its
    # folder being processed.
    Case("raw_empty_quotes_alone_are_no_argument", HOSTS, Raw('addkvqs.exe ""'), cwd="cwd",
         search=("h64",), stdout=HOST_64_OUTPUT, changes=HOST_64_PICKED),
    Case("raw_lone_quote_at_the_end_is_no_argument", HOSTS, Raw('addkvqs.exe "'), cwd="cwd",
         search=("h64",), stdout=HOST_64_OUTPUT, changes=HOST_64_PICKED),
    Case("raw_empty_quotes_then_a_folder", {**HOSTS, **X_AND_Y},
         Raw(r'addkvqs.exe "" {root}\x'), cwd="cwd", search=("h64",), stdout=ONE_ADDED,
         changes=X_PICKED),
    Case("raw_quote_pairs_and_controls_before_the_argument", {**HOSTS, **X_AND_Y},
         Raw('addkvqs.exe ""\t"""" \x01\x1f""' + r"{root}\x"), cwd="cwd", search=("h64",),
         stdout=ONE_ADDED, changes=X_PICKED),
    Case("raw_quoted_middle_stretch_keeps_the_blank",
         {"My Data/KVR.HST": plain_history(), "My Data/a.kvq": b""},
         Raw(r'addkvqs.exe {root}\My" "Data'), stdout=ONE_ADDED,
         changes={"My Data/KVR.HST": history_after("My Data", "a.kvq"),
                  "My Data/KVR.HST.BAK": plain_history()}),
    Case("raw_backslash_before_the_closing_quote_is_kept",
         {"Data/KVR.HST": history_listing_a("Data"), "Data/a.kvq": b"", "Data/b.kvq": b""},
         Raw(r'addkvqs.exe "{root}\Data\"'),
         stdout=lines("Skipping: a.kvq", "Adding:   b.kvq") + summary(2, 1),
         changes={"Data/KVR.HST": history_after("Data", "a.kvq", "b.kvq"),
                  "Data/KVR.HST.BAK": history_listing_a("Data")}),
    Case("raw_second_argument_is_ignored", X_AND_Y,
         Raw('"C:\\Program Files\\addkvqs.exe"\t{root}\\x {root}\\y'), stdout=ONE_ADDED,
         changes=X_PICKED),

    # The files beside the history file.
    Case("existing_backup_is_replaced",
         {**T, "t/KVR.HST.BAK": ansi(lines("an older backup that is longer than the history"))},
         Args((T_ARG,)), stdout=ONE_ADDED, changes=T_PICKED),
    Case("leftover_temporary_file_is_overwritten",
         {**T, "t/KVR.~ST": ansi(lines("left by a run that failed", "x" * 300))},
         Args((T_ARG,)), stdout=ONE_ADDED, changes={**T_PICKED, "t/KVR.~ST": ABSENT}),
    # A leftover KVR.~ST is removed, only that name, before the new file is
    # made: nothing is written through a second name of another file, and
    # a leftover that cannot be removed fails the create.
    Case("leftover_temporary_hard_link_to_an_outside_file_is_not_written_through",
         {**H, **OUTSIDE, "t/KVR.~ST": HardLink("outside.txt")}, Args((T_ARG,)),
         stdout=ONE_ADDED, changes={**H_PICKED, "t/KVR.~ST": ABSENT}, links=ONE_NAME_EACH),
    Case("leftover_temporary_second_name_of_the_history_is_not_written_through",
         {**H, "t/KVR.~ST": HardLink("t/KVR.HST")}, Args((T_ARG,)),
         stdout=ONE_ADDED, changes={**H_PICKED, "t/KVR.~ST": ABSENT},
         links={"t/KVR.HST": 1, "t/KVR.HST.BAK": 1}),
    Case("leftover_read_only_temporary_file_is_refused",
         {**H, "t/KVR.~ST": ansi(lines("left by a run that failed"))}, Args((T_ARG,)),
         read_only=("t/KVR.~ST",), stdout=lines("Adding:   a.kvq"),
         stderr=lines(TEMPORARY_NOT_CREATED + "{err[5]}")),
    Case("leftover_temporary_held_open_without_delete_sharing_is_refused",
         {**H, "t/KVR.~ST": ansi(lines("left by a run that failed"))},
         Held("t/KVR.~ST", "r", "rw", r"addkvqs.exe {root}\t"), stdout=lines("Adding:   a.kvq"),
         stderr=lines(TEMPORARY_NOT_CREATED + "{err[32]}")),
    # Open with delete sharing, the leftover is removed, but its name stays
    # until the other program closes it: the new file cannot be made there.
    Case("leftover_temporary_held_open_with_delete_sharing_is_not_written_through",
         {**H, "t/KVR.~ST": ansi(lines("left by a run that failed"))},
         Held("t/KVR.~ST", "r", "rwd", r"addkvqs.exe {root}\t"), stdout=lines("Adding:   a.kvq"),
         stderr=lines(TEMPORARY_NOT_CREATED + "{err[80]}"), changes={"t/KVR.~ST": ABSENT}),
    # The backup is a name the replacement moves the old history to: a
    # second name of an outside file there is replaced, the file kept.
    Case("backup_hard_link_to_an_outside_file_is_replaced_not_written_through",
         {**H, **OUTSIDE, "t/KVR.HST.BAK": HardLink("outside.txt")}, Args((T_ARG,)),
         stdout=ONE_ADDED, changes=H_PICKED, links=ONE_NAME_EACH),
    Case("history_held_open_for_writing_is_not_opened", T,
         Held("t/KVR.HST", "w", "rw", r"addkvqs.exe {root}\t"),
         stderr=lines(r'EFOpenError: Cannot open file "{root}\t\KVR.HST". {err[32]}')),

    # A replacement the system refuses: the new content stays in KVR.~ST,
    # the old one under its own name.
    Case("replacement_fails_when_the_backup_is_a_folder",
         {**T, "t/KVR.HST.BAK": DIR, "t/KVR.HST.BAK/kept": b"kept"}, Args((T_ARG,)),
         stdout=lines("Adding:   a.kvq"),
         stderr=lines("EOSError: System Error.  Code: 5.", "{err[5]}"),
         changes={"t/KVR.~ST": T_NEW}),
    Case("replacement_fails_while_the_history_is_held_without_delete_sharing", T,
         Held("t/KVR.HST", "r", "r", r"addkvqs.exe {root}\t"),
         stdout=lines("Adding:   a.kvq"),
         stderr=lines("EOSError: System Error.  Code: 32.", "{err[32]}"),
         changes={"t/KVR.~ST": T_NEW}),
    Case("replacement_fails_while_the_backup_is_held_without_delete_sharing",
         {**T, "t/KVR.HST.BAK": ansi(lines("older backup"))},
         Held("t/KVR.HST.BAK", "r", "rw", r"addkvqs.exe {root}\t"),
         stdout=lines("Adding:   a.kvq"),
         stderr=lines("EOSError: System Error.  Code: 5.", "{err[5]}"),
         changes={"t/KVR.~ST": T_NEW}),

    # No standard output handle at all: the first line fails, whichever it
    # is, and nothing reaches the disk.
    Case("missing_standard_output_fails_the_adding_line", T,
         Raw(r"addkvqs.exe {root}\t", stdout=False), stderr=lines("EInOutError: I/O error 105")),
    Case("missing_standard_output_fails_the_skipping_line",
         {"t/KVR.HST": history_listing_a("t"), "t/a.kvq": b""},
         Raw(r"addkvqs.exe {root}\t", stdout=False), stderr=lines("EInOutError: I/O error 105")),

    # A pipe gets the ANSI code page, 1252: é is its byte E9; a character
    # it lacks becomes its best-fit character (A for A with macron, as the
    # system's table for 1252 defines it) or its default character "?".
    Case("pipe_output_is_in_the_ansi_code_page",
         {"t/KVR.HST": utf8_bom(lines(entry("t", "\u00e9.kvq"))), "t/\u00e9.kvq": b"",
          "t/x\u0100\u4e00.kvq": b""},
         Args((T_ARG,)),
         stdout=b"Skipping: \xe9.kvq\r\nAdding:   xA?.kvq\r\n" + summary(2, 1).encode(),
         changes={"t/KVR.HST": utf8_bom(lines(entry("t", "\u00e9.kvq"),
                                              entry("t", "x\u0100\u4e00.kvq"))),
                  "t/KVR.HST.BAK": utf8_bom(lines(entry("t", "\u00e9.kvq")))}),
    Case("error_line_is_in_the_ansi_code_page", {"\u00e9/a.kvq": b""},
         Args(("{root}\\\u00e9",)),
         stderr=b"EFOpenError: Cannot open file \"{root}\\\xe9\\KVR.HST\". {err[2]}\r\n"),

    # A relative target folder is made absolute before the run, so that the
    # entries name the files wherever the next run starts.
    Case("dot_argument_gives_absolute_entries", T, Args((".",)), cwd="t", stdout=ONE_ADDED,
         changes=T_PICKED),
    Case("relative_argument_gives_absolute_entries", {**T, "t/sub": DIR},
         Args((r"t\sub\..",)), stdout=ONE_ADDED, changes=T_PICKED),

    # History encodings the system converts.
    Case("ansi_history_with_bytes_80_to_9f_round_trips", {"t/KVR.HST": ANSI_HISTORY,
                                                           "t/a.kvq": b""},
         Args((T_ARG,)), stdout=ONE_ADDED,
         changes={"t/KVR.HST": ANSI_HISTORY + b"zf=@{root}\\t\\a.kvq\r\n",
                  "t/KVR.HST.BAK": ANSI_HISTORY}),
    Case("utf16le_history_is_saved_little_endian_with_its_mark",
         {"t/KVR.HST": utf16le_bom(lines("[h\u00e9\u4e00]")), "t/a.kvq": b""},
         Args((T_ARG,)), stdout=ONE_ADDED,
         changes={"t/KVR.HST": utf16le_bom(lines("[h\u00e9\u4e00]", entry("t", "a.kvq"))),
                  "t/KVR.HST.BAK": utf16le_bom(lines("[h\u00e9\u4e00]"))}),
]
