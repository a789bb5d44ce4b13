#!/usr/bin/env python3
"""Checks of compare.py on small hand-made dumps, with the real table of
known differences: a difference no class explains must fail the run, dumps
that do not line up must be refused, and the relations that classes rely on
must hold exactly where they should."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no cache files in the source tree
import compare  # noqa: E402

KNOWN = os.path.join(HERE, "known_differences.json")

# One line of every comparison, the same on both sides.
AGREED = [
    ("lower", "0041", "0061"),
    ("utf8-1", "41", "0041"),
    ("utf8-1", "80", "!"),
    ("usable", "932", "1"),
    ("decode1-932", "41", "0041"),
    ("encode-932", "0041", "41"),
]


class CompareTest(unittest.TestCase):
    def run_compare(self, posix, wine):
        """Runs compare.py on the two dumps; returns (exit status, summary)."""
        with tempfile.TemporaryDirectory() as scratch:
            paths = {}
            for name, lines in (("posix", posix), ("wine", wine)):
                paths[name] = os.path.join(scratch, name + ".txt")
                with open(paths[name], "w", encoding="ascii") as dump:
                    dump.writelines("\t".join(line) + "\n" for line in lines)
            summary_path = os.path.join(scratch, "summary.json")
            with contextlib.redirect_stdout(io.StringIO()), \
                    contextlib.redirect_stderr(io.StringIO()):
                status = compare.main(["--posix", paths["posix"], "--wine", paths["wine"],
                                       "--known", KNOWN, "--summary", summary_path])
            with open(summary_path, encoding="utf-8") as summary:
                return status, json.load(summary)

    def run_with(self, posix_extra, wine_extra):
        return self.run_compare(AGREED + posix_extra, AGREED + wine_extra)

    @staticmethod
    def counts(summary):
        return {k["id"]: k["differences"] for k in summary["classes"] if k["differences"]}

    def test_identical_dumps_pass_with_every_input_counted(self):
        status, summary = self.run_with([], [])
        self.assertEqual(status, 0)
        self.assertEqual(summary["unexplained"], 0)
        self.assertEqual(self.counts(summary), {})
        utf8 = summary["comparisons"]["strict UTF-8 decoding"]
        self.assertEqual((utf8["inputs"], utf8["differences"]), (2, 0))
        self.assertEqual(utf8["sections"]["utf8-1"]["both_refused"], 1)

    def test_each_difference_goes_to_its_class_or_fails_the_run(self):
        cases = [
            # (section, input, POSIX, Wine, expected class or None)
            ("lower", "0130", "0069", "0130", "lower-dotted-capital-i"),
            ("lower", "212A", "006B", "212A", "lower-compatibility-letters"),
            ("lower", "212A", "006B", "004B", None),  # Wine not the input
            ("lower", "0042", "0062", "0042", None),
            ("lower-pair", "D801DC00", "D801DC00", "D801DC28", "lower-supplementary"),
            ("lower-pair", "D801DC00", "D801DC01", "D801DC28", None),  # POSIX changed it
            ("utf8-2", "C080", "0000", "!", None),
            ("utf8-3", "EDA080", "!", "D800", None),
            ("usable", "1252", "1", "0", None),
            ("encode2-932", "D83DDE00", "3F", "3F3F", "supplementary-question-marks"),
            ("encode2-932", "D83DDE00", "3F3F", "3F", None),
        ]
        for section, value, posix, wine, expected in cases:
            with self.subTest(section=section, input=value, posix=posix, wine=wine):
                status, summary = self.run_with([(section, value, posix)],
                                                [(section, value, wine)])
                if expected is None:
                    self.assertEqual(status, 1)
                    self.assertEqual(summary["unexplained"], 1)
                    self.assertIn(section + " ", summary["unexplained_examples"][0])
                else:
                    self.assertEqual(status, 0)
                    self.assertEqual(self.counts(summary), {expected: 1})

    def test_round_trips_are_judged_with_each_sides_own_tables(self):
        # 932 byte 80: POSIX reads a substitute, Wine U+0080 and writes it back.
        posix = [("decode1-932", "80", "001A"), ("encode-932", "0080", "3F")]
        wine = [("decode1-932", "80", "0080"), ("encode-932", "0080", "80")]
        status, summary = self.run_with(posix, wine)
        self.assertEqual(status, 0)
        by_id = {k["id"]: k for k in summary["classes"]}
        self.assertEqual(by_id["undefined-bytes-private-use"]["differences"], 2)
        self.assertEqual(by_id["undefined-bytes-private-use"]["round_trips"],
                         {"POSIX refuses, Wine keeps": 2})

        # When Wine does not write U+0080 back as 80 either, the byte is no
        # round trip there and the class does not apply.
        status, summary = self.run_with(posix, [wine[0], ("encode-932", "0080", "3F")])
        self.assertEqual(status, 1)
        self.assertEqual(self.counts(summary), {})

    def test_a_pair_is_explained_by_its_single_bytes_only_when_it_splits_on_both_sides(self):
        singles_posix = [("decode1-932", "A1", "FF61"), ("decode1-932", "81", "001A")]
        singles_wine = [("decode1-932", "A1", "FF61"), ("decode1-932", "81", "30FB")]
        status, summary = self.run_with(
            singles_posix + [("decode2-932", "A181", "FF61001A")],
            singles_wine + [("decode2-932", "A181", "FF6130FB")])
        self.assertEqual(self.counts(summary)["dbcs-pair-of-single-bytes"], 1)
        self.assertEqual(self.counts(summary)["dbcs-lone-lead-byte"], 1)
        self.assertEqual(status, 0)

        # Wine taking the two bytes as one character is another matter.
        status, summary = self.run_with(
            singles_posix + [("decode2-932", "A181", "FF61001A")],
            singles_wine + [("decode2-932", "A181", "4E00")])
        self.assertEqual(status, 1)
        self.assertNotIn("dbcs-pair-of-single-bytes", self.counts(summary))

    def test_an_invalid_trail_byte_must_be_read_on_its_own_by_posix(self):
        singles = [("decode1-936", "0A", "000A"), ("decode1-936", "81", "FFFD")]
        status, summary = self.run_with(singles + [("decode2-936", "810A", "FFFD000A")],
                                        singles[:1] + [("decode1-936", "81", "003F"),
                                                       ("decode2-936", "810A", "003F")])
        self.assertEqual(status, 0)
        self.assertEqual(self.counts(summary)["dbcs-invalid-trail-byte"], 1)

        # POSIX losing the line break after a stray lead byte is a fault.
        status, summary = self.run_with(singles + [("decode2-936", "810A", "FFFD0020")],
                                        singles[:1] + [("decode1-936", "81", "003F"),
                                                       ("decode2-936", "810A", "003F")])
        self.assertEqual(status, 1)

    def test_dumps_that_do_not_line_up_are_refused(self):
        cases = [
            ("different input", AGREED + [("lower", "0042", "0062")],
             AGREED + [("lower", "0043", "0063")], "do not line up"),
            ("one dump longer", AGREED + [("lower", "0042", "0062")], AGREED,
             "goes on after"),
            ("a comparison missing", AGREED[:3] + AGREED[4:], AGREED[:3] + AGREED[4:],
             "hold nothing for: code page available"),
        ]
        for name, posix, wine, message in cases:
            with self.subTest(name):
                with self.assertRaises(SystemExit) as caught:
                    self.run_compare(posix, wine)
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
