"""The vocabulary of the Windows case table (cases.py).

Texts and bytes are templates: "{root}" stands for the Windows path of the
case's own folder (Z:\\tmp\\...), "{err[N]}" for the system's text for error
code N, trimmed as the tool trims it; no other brace means anything. Paths
in `files` are relative to the case's folder and use "/"; the driver
creates them before the run and compares the whole folder with them
afterwards.
"""

from dataclasses import dataclass, field


class _Marker:
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name


# A folder (in `files`) or, in `changes`, a path that must not exist.
DIR = _Marker("DIR")
ABSENT = _Marker("ABSENT")

# Every console line of the tool ends so, on both streams.
CRLF = "\r\n"


@dataclass(frozen=True)
class Text:
    """File content written as text: the template filled, then encoded."""

    template: str
    codec: str
    mark: bytes = b""

    def render(self, fill):
        return self.mark + fill(self.template).encode(self.codec)


def ansi(template):
    """No byte-order mark; code page 1252, the ANSI code page the cases run
    under."""
    return Text(template, "cp1252")


def utf8_bom(template):
    return Text(template, "utf-8", b"\xef\xbb\xbf")


def utf16le_bom(template):
    return Text(template, "utf-16-le", b"\xff\xfe")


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
