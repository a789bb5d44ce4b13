"""File contents in the tables: exact bytes, or a text template in an
encoding, with or without a byte-order mark."""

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


def render_content(content, filler):
    """The bytes of a file given as bytes or as a `Text`."""
    if isinstance(content, bytes):
        return content
    if isinstance(content, Text):
        return content.render(filler)
    raise TypeError(f"not file content: {content!r}")
