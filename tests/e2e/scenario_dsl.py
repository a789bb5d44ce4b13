"""The small vocabulary the scenario table is written in.

A scenario describes files as they are before a run and what the run must
leave behind. Texts are templates: `{dir}` and friends are filled in per run
and per mode (see `Context`), so that the same table describes a POSIX run
with `/tmp/...` paths and a Windows run with `Z:\\tmp\\...` paths.

Placeholders:
  {dir}            the scenario's directory, as the tool names it
  {DIR}            the same in capital letters
  {base}           the last component of {dir}
  {sep}            the separator the tool inserts
  {long}           the directory of exactly `long_dir` characters (see the table)
  {errtext:NAME}   the system's text for an error, trimmed as the tool trims it;
                   NAME is an errno name, which each mode maps to its own code
  {errcode:NAME}   that error's number
  {name}           inside `Listed`, each listed name in turn
"""

import re

_PLACEHOLDER = re.compile(r"\{([A-Za-z_]+)(?::([^{}]*))?\}")


def render_text(template, ctx):
    """Fills a template: a string, a `Listed` group or a list of those."""
    if isinstance(template, str):
        return _PLACEHOLDER.sub(lambda m: ctx.lookup(m.group(1), m.group(2)), template)
    if isinstance(template, Listed):
        return template.render(ctx)
    if isinstance(template, (list, tuple)):
        return "".join(render_text(piece, ctx) for piece in template)
    raise TypeError(f"not a template: {template!r}")


class Listed:
    """One text per name, in the order the system lists the directory.

    The tool prints and appends kvq files in enumeration order, which the
    file system decides; the runner reads that order before the run.
    `before` keeps only the names listed ahead of that name (a scan that
    stops at a bad entry reports only what came before it).
    """

    def __init__(self, names, template, directory=".", before=None):
        self.names = list(names)
        self.template = template
        self.directory = directory
        self.before = before

    def render(self, ctx):
        order = ctx.listing(self.directory)
        missing = [n for n in self.names + ([self.before] if self.before else []) if n not in order]
        if missing:
            raise ValueError(f"not in the listing of {self.directory!r}: {missing!r}")
        names = sorted(self.names, key=order.index)
        if self.before is not None:
            limit = order.index(self.before)
            names = [n for n in names if order.index(n) < limit]
        return "".join(render_text(self.template, ctx.with_name(n)) for n in names)


class Text:
    """A file whose content is a template in a given encoding."""

    def __init__(self, template, codec, mark=b""):
        self.template = template
        self.codec = codec
        self.mark = mark

    def render(self, ctx):
        return self.mark + render_text(self.template, ctx).encode(self.codec)


def ansi(template, codec="cp1252"):
    """Text without a byte-order mark in an ANSI code page."""
    return Text(template, codec)


def utf8(template):
    return Text(template, "utf-8", b"\xef\xbb\xbf")


def utf16le(template):
    return Text(template, "utf-16-le", b"\xff\xfe")


def utf16be(template):
    return Text(template, "utf-16-be", b"\xfe\xff")


class Before:
    """The bytes (and permission bits) a file had before the run."""

    def __init__(self, path):
        self.path = path


class _Marker:
    def __init__(self, what):
        self.what = what

    def __repr__(self):
        return self.what


# A file that must not exist after the run.
ABSENT = _Marker("ABSENT")
# A directory to create.
DIR = _Marker("DIR")
# A named pipe to create.
FIFO = _Marker("FIFO")


class Symlink:
    def __init__(self, target):
        self.target = target


class HardLink:
    """A second name for a file created earlier in the same table."""

    def __init__(self, other):
        self.other = other


def render_content(content, ctx):
    """Bytes of a file given as bytes or as a `Text`."""
    if isinstance(content, bytes):
        return content
    if isinstance(content, Text):
        return content.render(ctx)
    raise TypeError(f"not file content: {content!r}")
