"""The small vocabulary the scenario table is written in.

A scenario describes files as they are before a run and what the run must
leave behind. Texts are templates (templates.py lists the placeholders),
filled per run and per mode, so that the same table describes a POSIX run
with `/tmp/...` paths and a Windows run with `Z:\\tmp\\...` paths. File
contents given as bytes are taken as they are.

The markers and text builders are the suite's own (trees.py, contents.py);
what only scenarios use is defined here.
"""

from contents import Text, ansi, joined, utf8, utf16be, utf16le
from trees import ABSENT, DIR, FIFO, HardLink, Symlink

__all__ = ["ABSENT", "DIR", "FIFO", "Before", "HardLink", "Listed", "Symlink", "Text", "ansi",
           "joined", "utf8", "utf16be", "utf16le"]


class Listed:
    """One text per name, in the order the system lists the directory.

    The tool prints and appends kvq files in enumeration order, which the
    file system decides; the suite reads that order before the run.
    `before` keeps only the names listed ahead of that name (a scan that
    stops at a bad entry reports only what came before it).
    """

    def __init__(self, names, template, directory=".", before=None):
        self.names = list(names)
        self.template = template
        self.directory = directory
        self.before = before

    def render(self, filler):
        order = filler.listing(self.directory)
        missing = [n for n in self.names + ([self.before] if self.before else []) if n not in order]
        if missing:
            raise ValueError(f"not in the listing of {self.directory!r}: {missing!r}")
        names = sorted(self.names, key=order.index)
        if self.before is not None:
            limit = order.index(self.before)
            names = [n for n in names if order.index(n) < limit]
        return "".join(filler.with_name(n).text(self.template) for n in names)


class Before:
    """The bytes (and permission bits) a file had before the run."""

    def __init__(self, path):
        self.path = path
