"""Placeholders in the tables' texts, and how one run fills them.

The same table describes a POSIX run with /tmp/... paths and a Windows run
with Z:\\tmp\\... paths: the texts name the run's directory and the system's
error texts by placeholders, which a `Filler` fills per run and per mode.

  {dir}            the run's directory, as the tool names it
  {root}           the same (the Windows cases' name for it)
  {DIR}            {dir} in capital letters
  {base}           the last component of {dir}
  {sep}            the separator the tool inserts
  {long}           the directory of exactly `long_dir` characters (scenarios)
  {name}           inside a `Listed` group, each listed name in turn
  {errtext:NAME}   the system's text for an error named by what went wrong
                   (see modes.py), trimmed as the tool trims it
  {errcode:NAME}   that error's number
  {err[N]}         the system's text for error number N, trimmed the same way

A template is a string, an object with a `render(filler)` method (a
`Listed` group, say) or a list of those, joined.
"""

import os
import re

_PLACEHOLDER = r"\{([A-Za-z_]+)(?::([^{}]*)|\[(\d+)\])?\}"
_TEXT_PLACEHOLDER = re.compile(_PLACEHOLDER)
_BYTES_PLACEHOLDER = re.compile(_PLACEHOLDER.encode("ascii"))


class Filler:
    """Fills the templates of one run of one mode in the directory `root`."""

    def __init__(self, mode, root, long_rel=None, name=None, listings=None):
        self.mode = mode
        self.root = root
        self.long_rel = long_rel
        self.name = name
        self.listings = {} if listings is None else listings

    def with_name(self, name):
        return type(self)(self.mode, self.root, self.long_rel, name, self.listings)

    def native(self, rel):
        return os.path.normpath(os.path.join(self.root, rel))

    def listing(self, rel):
        # Read once, before the run, so that it is the order the tool meets.
        if rel not in self.listings:
            self.listings[rel] = self.mode.listing(self.native(rel))
        return self.listings[rel]

    def lookup(self, key, arg, number):
        tool_root = self.mode.tool_path(self.root)
        if key in ("dir", "root"):
            return tool_root
        if key == "DIR":
            return tool_root.upper()
        if key == "base":
            return os.path.basename(self.root)
        if key == "sep":
            return self.mode.sep
        if key == "long" and self.long_rel is not None:
            return self.mode.tool_path(self.native(self.long_rel))
        if key == "name" and self.name is not None:
            return self.name
        if key == "errtext" and arg is not None:
            return self.mode.error_text(arg)
        if key == "errcode" and arg is not None:
            return str(self.mode.error_code(arg))
        if key == "err" and number is not None:
            return self.mode.system_text(int(number))
        raise KeyError(f"unknown placeholder {{{key}}}")

    def text(self, template):
        if isinstance(template, str):
            return _TEXT_PLACEHOLDER.sub(lambda m: self.lookup(*m.groups()), template)
        if isinstance(template, (list, tuple)):
            return "".join(self.text(piece) for piece in template)
        if hasattr(template, "render"):
            return template.render(self)
        raise TypeError(f"not a template: {template!r}")

    def bytes(self, template, codec):
        """A template of bytes, the values filled in as `codec` encodes them."""
        def value(match):
            groups = [None if g is None else g.decode("ascii") for g in match.groups()]
            return self.lookup(*groups).encode(codec)
        return _BYTES_PLACEHOLDER.sub(value, template)


class NameFiller(Filler):
    """Fills file names in a table: {long} there is the path below the root,
    and nothing else may stand in a name."""

    def lookup(self, key, arg, number):
        if key == "long" and self.long_rel is not None:
            return self.long_rel
        raise KeyError(f"placeholder {{{key}}} cannot stand in a file name")
