"""A directory tree as the suite sees it before and after a run.

The tables name what a run finds and what it must leave with the markers
below; `create` makes what a run finds, and `snapshot` reads a real tree into entries of one shape, so that the
expected tree and the one on disk compare entry by entry (diffs.tree_diff).

An entry is (kind, content, permission bits): kind is "file", "dir",
"link", "fifo" or "other", content a file's bytes or a link's target, and
the bits None where they are not to be compared.
"""

import os
import shutil
import stat


class Marker:
    def __init__(self, what):
        self.what = what

    def __repr__(self):
        return self.what


# A directory to create, or one that must exist.
DIR = Marker("DIR")
# An entry that must not exist after the run.
ABSENT = Marker("ABSENT")
# A named pipe to create.
FIFO = Marker("FIFO")


class Symlink:
    def __init__(self, target):
        self.target = target


class HardLink:
    """A second name for a file created earlier in the same table."""

    def __init__(self, other):
        self.other = other


# A directory whose permission bits do not matter.
DIR_ENTRY = ("dir", None, None)


def file_entry(content, bits=None):
    return ("file", content, bits)


def create(root, entries, content_bytes):
    """Creates `entries`, (path relative to `root`, what) pairs, in their
    order: `what` is DIR, FIFO, a Symlink, a HardLink or the content of a
    file, whose bytes `content_bytes` gives. Directories on the way are
    made as needed."""
    for rel, what in entries:
        path = os.path.normpath(os.path.join(root, rel))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if what is DIR:
            os.makedirs(path, exist_ok=True)
        elif what is FIFO:
            os.mkfifo(path, 0o644)
        elif isinstance(what, Symlink):
            os.symlink(what.target, path)
        elif isinstance(what, HardLink):
            os.link(os.path.normpath(os.path.join(root, what.other)), path)
        else:
            with open(path, "wb") as handle:
                handle.write(content_bytes(what))
            os.chmod(path, 0o644)


def read_bytes(path, bits):
    """A file's bytes, also of one a run made unreadable to its owner."""
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except PermissionError:
        os.chmod(path, bits | stat.S_IRUSR)
        try:
            with open(path, "rb") as handle:
                return handle.read()
        finally:
            os.chmod(path, bits)


def snapshot(root):
    """Every entry below `root`, by its path relative to it."""
    tree = {}
    for parent, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(parent, name)
            rel = os.path.relpath(path, root)
            info = os.lstat(path)
            bits = stat.S_IMODE(info.st_mode)
            if stat.S_ISLNK(info.st_mode):
                tree[rel] = ("link", os.readlink(path), None)
            elif stat.S_ISDIR(info.st_mode):
                tree[rel] = ("dir", None, bits)
            elif stat.S_ISFIFO(info.st_mode):
                tree[rel] = ("fifo", None, bits)
            elif stat.S_ISREG(info.st_mode):
                tree[rel] = ("file", read_bytes(path, bits), bits)
            else:
                tree[rel] = ("other", None, bits)
        # Links to directories are entries, not places to descend into.
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(parent, d))]
    return tree


def make_writable(root):
    """Undoes the read-only directories of a run, so that the tree can go."""
    for parent, dirs, _ in os.walk(root):
        for name in dirs:
            path = os.path.join(parent, name)
            if not os.path.islink(path):
                os.chmod(path, 0o755)
    os.chmod(root, 0o755)


def remove_tree(root):
    if os.path.isdir(root):
        make_writable(root)
        shutil.rmtree(root, ignore_errors=True)
