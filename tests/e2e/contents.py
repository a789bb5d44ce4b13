"""File contents in the tables: exact bytes, a text template in an
encoding, with or without a byte-order mark, or several of those joined."""

from dataclasses import dataclass


@dataclass(frozen=True)
class Text:
    """A file whose content is a template (see templates.py), filled per run
    and then encoded."""

    template: object
    codec: str
    mark: bytes = b""

    def render(self, filler):
        return self.mark + filler.text(self.template).encode(self.codec)


def ansi(template, codec="cp1252"):
    """Text without a byte-order mark in an ANSI code page."""
    return Text(template, codec)


def utf8(template):
    return Text(template, "utf-8", b"\xef\xbb\xbf")


def utf16le(template):
    return Text(template, "utf-16-le", b"\xff\xfe")


def utf16be(template):
    return Text(template, "utf-16-be", b"\xfe\xff")


@dataclass(frozen=True)
class Joined:
    """Contents one after another: bytes that no codec would give (a
    history another program wrote) before text the tool writes, say."""

    parts: tuple

    def render(self, filler):
        return b"".join(render_content(part, filler) for part in self.parts)


def joined(*parts):
    return Joined(parts)


def render_content(content, filler):
    """The bytes of a file given as bytes, as a `Text` or as `Joined` parts."""
    if isinstance(content, bytes):
        return content
    if isinstance(content, (Text, Joined)):
        return content.render(filler)
    raise TypeError(f"not file content: {content!r}")
