"""The vocabulary of the Windows case table (cases.py).

Texts and bytes are templates (tests/e2e/templates.py lists the
placeholders): "{root}" stands for the Windows path of the case's own
folder (Z:\\tmp\\...), "{err[N]}" for the system's text for error code N,
trimmed as the tool trims it. The values in bytes are filled in in code
page 1252, the ANSI code page the cases run under (that of C.UTF-8), which
`ansi` texts and the expected console text are in as well. Paths in
`files` are relative to the case's folder and use "/"; the suite creates
them before the run and compares the whole folder with them afterwards.
A `HardLink` in `files` is a second name, made with os.link, of a file
named before it in sorted order; Wine sees it as a hard link.

The markers and text builders are the end-to-end suite's own; the ways to
start the tool and the case itself are defined here.
"""

from dataclasses import dataclass, field

from contents import Text, ansi
from contents import utf8 as utf8_bom
from contents import utf16le as utf16le_bom
from trees import ABSENT, DIR, HardLink

__all__ = ["ABSENT", "CRLF", "DIR", "Args", "Case", "HardLink", "Held", "Raw", "Text", "ansi",
           "utf8_bom", "utf16le_bom"]

# Every console line of the tool ends so, on both streams.
CRLF = "\r\n"


@dataclass(frozen=True)
class Args:
    """addkvqs.exe started by Wine with these arguments (templates)."""

    args: tuple = ()


@dataclass(frozen=True)
class Raw:
    """addkvqs.exe started by rawlaunch with exactly this command line; with
    stdout=False it has no standard output handle at all."""

    command_line: str
    stdout: bool = True


@dataclass(frozen=True)
class Held:
    """addkvqs.exe started by holdopen with this command line while the file
    `path` is open with the given access (r, w, rw) and sharing (none, or
    letters of r, w, d)."""

    path: str
    access: str
    share: str
    command_line: str


@dataclass(frozen=True)
class Case:
    name: str
    # What the run finds: relative path -> bytes, Text or DIR.
    files: dict
    run: object
    # Expected console output: text (a template, in code page 1252) or
    # exact bytes.
    stdout: object = ""
    stderr: object = ""
    # The folder afterwards: `files` with these paths changed or ABSENT.
    changes: dict = field(default_factory=dict)
    # The folder the tool starts in, relative to the case's folder.
    cwd: str = "."
    # Folders put on the Windows search path, in order (WINEPATH).
    search: tuple = ()
    exit_status: int = 0
    # Files made read-only before the run (their write bits cleared, which
    # Wine shows as the read-only attribute).
    read_only: tuple = ()
    # The number of names each of these files has afterwards.
    links: dict = field(default_factory=dict)
