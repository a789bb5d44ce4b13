#!/usr/bin/env python3
"""Compares the dump of the POSIX build with the dump of the Windows build.

Every line where the two disagree is put into the first known class of
known_differences.json that matches it; the run fails when a difference fits
no class, or when the dumps do not hold the same inputs in the same order.

  compare.py --posix POSIX.txt --wine WINE.txt --known known_differences.json
             [--summary summary.json] [--markdown table.md] [--note TEXT]...
"""

import argparse
import itertools
import json
import re
import sys

EXAMPLES_PER_CLASS = 5
UNEXPLAINED_SHOWN = 40

COMPARISONS = [
    ("lower-casing", re.compile(r"lower(-pair|-string)?")),
    ("strict UTF-8 decoding", re.compile(r"utf8-.*")),
    ("code page available", re.compile(r"usable")),
    ("code page decoding", re.compile(r"decode[12]-\d+")),
    ("code page encoding", re.compile(r"encode2?-\d+")),
]

# Which columns hold UTF-16 code units (4 hex digits each) and which bytes
# (2 digits each), by section kind: (input, results).
UNITS, BYTES, PLAIN = 4, 2, 0


def section_kind(section):
    if section.startswith("lower"):
        return UNITS, UNITS
    if section.startswith("utf8") or section.startswith("decode"):
        return BYTES, UNITS
    if section.startswith("encode"):
        return UNITS, BYTES
    return PLAIN, PLAIN


def comparison_of(section):
    for name, pattern in COMPARISONS:
        if pattern.fullmatch(section):
            return name
    return None


def grouped(value, width):
    """ "0041D801" -> "0041 D801"; markers and plain values stay as they are."""
    if width == PLAIN or value in ("!", "-"):
        return value
    return " ".join(value[i:i + width] for i in range(0, len(value), width))


def code_page_of(section):
    return int(section.rsplit("-", 1)[1])


class Side:
    """The code page tables of one dump, for the relations that need them:
    code page -> {input hex: result}."""

    def __init__(self):
        self.decode1 = {}
        self.decode2 = {}
        self.encode = {}

    def table_for(self, section):
        """The table a section's lines go into, or None."""
        for prefix, tables in (("decode1-", self.decode1), ("decode2-", self.decode2),
                               ("encode-", self.encode)):
            if section.startswith(prefix):
                return tables.setdefault(code_page_of(section), {})
        return None

    def encode_text(self, code_page, units):
        """The bytes of a decoded result, one unit at a time, or None."""
        table = self.encode.get(code_page)
        if table is None or units in ("!", "-"):
            return None
        out = []
        for i in range(0, len(units), 4):
            piece = table.get(units[i:i + 4])
            if piece in (None, "!", "-"):
                return None
            out.append(piece)
        return "".join(out)

    def decode_bytes(self, code_page, data):
        """The text of encoded bytes: pairs where a byte of 80 or more has a
        successor and the code page has pairs, single bytes otherwise."""
        singles = self.decode1.get(code_page)
        pairs = self.decode2.get(code_page)
        if singles is None or data in ("!", "-"):
            return None
        out, i = [], 0
        while i < len(data):
            lead = data[i:i + 2]
            if pairs is not None and int(lead, 16) >= 0x80 and i + 4 <= len(data):
                piece, i = pairs.get(data[i:i + 4]), i + 4
            else:
                piece, i = singles.get(lead), i + 2
            if piece in (None, "!", "-"):
                return None
            out.append(piece)
        return "".join(out)

    def round_trips(self, section, value, result):
        """Whether the result converts back to the input on this side: bytes
        that would be saved unchanged, or a character that would load back."""
        code_page = code_page_of(section)
        if section.startswith("decode"):
            return self.encode_text(code_page, result) == value
        return self.decode_bytes(code_page, result) == value


class Difference:
    def __init__(self, section, value, posix, wine, sides):
        self.section = section
        self.value = value
        self.posix = posix
        self.wine = wine
        self.sides = sides
        in_width, out_width = section_kind(section)
        self.fields = {
            "section": section,
            "input": grouped(value, in_width),
            "posix": grouped(posix, out_width),
            "wine": grouped(wine, out_width),
        }

    def is_code_page(self):
        return self.section.startswith(("decode", "encode"))

    def round_trip(self, side):
        if not self.is_code_page():
            return None
        result = self.posix if side == "posix" else self.wine
        return self.sides[side].round_trips(self.section, self.value, result)

    def pair_of_singles(self):
        if not self.section.startswith("decode2-"):
            return False
        code_page = code_page_of(self.section)
        for side, result in (("posix", self.posix), ("wine", self.wine)):
            singles = self.sides[side].decode1.get(code_page)
            if singles is None:
                return False
            first, second = singles.get(self.value[:2]), singles.get(self.value[2:])
            if first is None or second is None or result != first + second:
                return False
        return True

    def posix_trail_decoded_alone(self):
        """POSIX's result after its first unit is the POSIX decoding of the
        second byte alone."""
        if not self.section.startswith("decode2-") or len(self.posix) < 8:
            return False
        singles = self.sides["posix"].decode1.get(code_page_of(self.section))
        return singles is not None and self.posix[4:] == singles.get(self.value[2:])

    def relation(self, name):
        if name == "posix_is_input":
            return self.posix == self.value
        if name == "wine_is_input":
            return self.wine == self.value
        if name == "posix_roundtrip":
            return self.round_trip("posix") is True
        if name == "posix_not_roundtrip":
            return self.round_trip("posix") is False
        if name == "wine_roundtrip":
            return self.round_trip("wine") is True
        if name == "wine_not_roundtrip":
            return self.round_trip("wine") is False
        if name == "pair_of_singles":
            return self.pair_of_singles()
        if name == "posix_trail_decoded_alone":
            return self.posix_trail_decoded_alone()
        raise ValueError("unknown relation " + name)

    def shown(self):
        return "{section} {input}: POSIX {posix}, Wine {wine}".format(**self.fields)


class KnownClass:
    FIELDS = ("section", "input", "posix", "wine")

    def __init__(self, entry):
        self.entry = entry
        self.id = entry["id"]
        self.cases = []
        for case in entry["cases"]:
            patterns = {f: re.compile(case[f]) for f in self.FIELDS if f in case}
            relations = case.get("relations", [])
            unknown = set(case) - set(self.FIELDS) - {"relations"}
            if unknown or "section" not in patterns:
                raise ValueError("class %s: a case needs a section and knows only %s"
                                 % (self.id, ", ".join(self.FIELDS + ("relations",))))
            self.cases.append((patterns, relations))
        self.differences = []

    def matches(self, difference):
        for patterns, relations in self.cases:
            if all(p.fullmatch(difference.fields[f]) for f, p in patterns.items()) and all(
                    difference.relation(r) for r in relations):
                return True
        return False


def read_dump(path):
    with open(path, encoding="ascii") as dump:
        for number, line in enumerate(dump, 1):
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3:
                raise SystemExit("%s:%d: not a dump line" % (path, number))
            yield parts


def compare(posix_path, wine_path, classes):
    sides = {"posix": Side(), "wine": Side()}
    sections = {}  # name -> {"inputs", "differences", "both_refused"}
    raw = []
    posix_lines, wine_lines = read_dump(posix_path), read_dump(wine_path)
    current = None
    for number, (p, w) in enumerate(itertools.zip_longest(posix_lines, wine_lines), 1):
        if p is None or w is None:
            raise SystemExit("line %d: the %s dump goes on after the other ends"
                             % (number, "POSIX" if w is None else "Wine"))
        section, value = p[0], p[1]
        if section != w[0] or value != w[1]:
            raise SystemExit("line %d: the dumps do not line up: POSIX has %s %s, Wine %s %s"
                             % (number, section, value, w[0], w[1]))
        if section != current:
            current = section
            counts = sections.setdefault(section, {"inputs": 0, "differences": 0,
                                                   "both_refused": 0})
            posix_table = sides["posix"].table_for(section)
            wine_table = sides["wine"].table_for(section)
        counts["inputs"] += 1
        if posix_table is not None:
            posix_table[value] = p[2]
            wine_table[value] = w[2]
        if p[2] != w[2]:
            counts["differences"] += 1
            raw.append((section, value, p[2], w[2]))
        elif p[2] == "!":
            counts["both_refused"] += 1

    unexplained = []
    for section, value, posix, wine in raw:
        difference = Difference(section, value, posix, wine, sides)
        for known in classes:
            if known.matches(difference):
                known.differences.append(difference)
                break
        else:
            unexplained.append(difference)
    return sections, unexplained


def round_trip_tally(differences):
    """How many of a class's differences each system would save unchanged."""
    tally = {}
    for d in differences:
        posix, wine = d.round_trip("posix"), d.round_trip("wine")
        if posix is None:
            continue
        key = "POSIX %s, Wine %s" % ("keeps" if posix else "refuses",
                                     "keeps" if wine else "refuses")
        tally[key] = tally.get(key, 0) + 1
    return tally


def summarize(sections, unexplained, classes, notes):
    comparisons = {}
    for section, counts in sections.items():
        name = comparison_of(section)
        if name is None:
            raise SystemExit("section %s belongs to no comparison" % section)
        total = comparisons.setdefault(name, {"inputs": 0, "differences": 0, "both_refused": 0,
                                              "unexplained": 0, "sections": {}})
        total["inputs"] += counts["inputs"]
        total["differences"] += counts["differences"]
        total["both_refused"] += counts["both_refused"]
        total["sections"][section] = counts
    for d in unexplained:
        comparisons[comparison_of(d.section)]["unexplained"] += 1
    missing = [name for name, _ in COMPARISONS if name not in comparisons]
    if missing:
        raise SystemExit("the dumps hold nothing for: " + ", ".join(missing))
    return {
        "notes": notes,
        "comparisons": comparisons,
        "classes": [{
            "id": k.id,
            "comparisons": sorted({comparison_of(d.section) for d in k.differences}),
            "title": k.entry["title"],
            "differences": len(k.differences),
            "examples": [d.shown() for d in k.differences[:EXAMPLES_PER_CLASS]],
            "round_trips": round_trip_tally(k.differences),
            "matters": k.entry["matters"],
            "verdict": k.entry["verdict"],
            "reason": k.entry["reason"],
        } for k in classes],
        "unexplained": len(unexplained),
        "unexplained_examples": [d.shown() for d in unexplained[:UNEXPLAINED_SHOWN]],
    }


def cell(text):
    return str(text).replace("|", "\\|").replace("\n", " ")


def markdown(summary):
    lines = ["| comparison | inputs compared | differences | in no known class |",
             "|---|---:|---:|---:|"]
    for name, _ in COMPARISONS:
        c = summary["comparisons"][name]
        lines.append("| %s | %d | %d | %d |" % (name, c["inputs"], c["differences"],
                                                 c["unexplained"]))
    utf8 = summary["comparisons"]["strict UTF-8 decoding"]
    lines += ["", "Strict UTF-8: both refused %d of the %d byte strings and decoded the other %d "
              "alike." % (utf8["both_refused"], utf8["inputs"],
                          utf8["inputs"] - utf8["both_refused"] - utf8["differences"])]
    lines += ["", "| class | comparison | differences | examples (section input: POSIX, Wine) "
              "| converts back (would be saved) | matters for the tool | kept or mended |",
              "|---|---|---:|---|---|---|---|"]
    for k in summary["classes"]:
        examples = "; ".join(k["examples"][:3]) or "not seen"
        trips = "; ".join("%s: %d" % item for item in sorted(k["round_trips"].items())) or "n/a"
        comparisons = ", ".join(k["comparisons"]) or "-"
        lines.append("| %s | %s | %d | %s | %s | %s | %s: %s |" % (
            cell(k["title"]), cell(comparisons), k["differences"], cell(examples), cell(trips),
            cell(k["matters"]), cell(k["verdict"]), cell(k["reason"])))
    if summary["unexplained"]:
        lines += ["", "Differences in no known class (%d):" % summary["unexplained"], ""]
        lines += ["- " + e for e in summary["unexplained_examples"]]
    return "\n".join(lines) + "\n"


def load_classes(path):
    with open(path, encoding="utf-8") as data:
        entries = json.load(data)["classes"]
    ids = [s["id"] for s in entries]
    if len(ids) != len(set(ids)):
        raise SystemExit("%s: a class id is used twice" % path)
    return [KnownClass(s) for s in entries]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--posix", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--known", required=True)
    parser.add_argument("--summary")
    parser.add_argument("--markdown")
    parser.add_argument("--note", action="append", default=[])
    args = parser.parse_args(argv)

    classes = load_classes(args.known)
    sections, unexplained = compare(args.posix, args.wine, classes)
    summary = summarize(sections, unexplained, classes, args.note)
    table = markdown(summary)
    if args.summary:
        with open(args.summary, "w", encoding="utf-8") as out:
            json.dump(summary, out, indent=1, ensure_ascii=False)
            out.write("\n")
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as out:
            out.write(table)
    sys.stdout.write(table)
    for k in classes:
        if not k.differences:
            print("note: class %s matched nothing this time" % k.id)
    if unexplained:
        print("FAILED: %d differences fit no known class" % len(unexplained), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
