"""What a failed comparison says: where bytes part, and which entries of a
tree differ from what was expected."""

import difflib


def escaped_lines(data):
    if data is None:
        return ["(nothing captured)"]
    lines = data.splitlines(keepends=True) or [b""]
    return [repr(line)[2:-1] for line in lines]


def byte_diff(label, expected, actual):
    """Lines that show where `actual` parts from `expected`: the first
    differing byte, both lengths, and a diff of the escaped lines."""
    actual_bytes = b"" if actual is None else actual
    offset = next((i for i, (a, b) in enumerate(zip(expected, actual_bytes)) if a != b),
                  min(len(expected), len(actual_bytes)))
    got = "nothing" if actual is None else f"{len(actual)} bytes"
    report = [f"  {label}: differs from byte {offset} (expected {len(expected)} bytes, got {got})"]
    for line in difflib.unified_diff(escaped_lines(expected), escaped_lines(actual),
                                     "expected", "actual", lineterm="", n=2):
        report.append("    " + line)
    return report


def describe(entry):
    kind, content, bits = entry
    text = kind if bits is None else f"{kind} {bits:o}"
    if kind == "link":
        text += f" -> {content}"
    elif kind == "file":
        text += f" {content[:60]!r}{'...' if len(content) > 60 else ''}"
    return text


def tree_diff(expected, actual, check_permissions):
    """Compares two trees of trees.snapshot's shape; bits that are None in
    `expected` are not compared, nor any when `check_permissions` is off."""
    report = []
    for rel in sorted(set(expected) | set(actual)):
        want, got = expected.get(rel), actual.get(rel)
        shown = repr(rel.encode("utf-8", "surrogateescape"))[2:-1]
        if want is None:
            report.append(f"  {shown}: should not exist, is {describe(got)}")
        elif got is None:
            report.append(f"  {shown}: missing, should be {describe(want)}")
        elif want[0] != got[0] or (want[0] == "link" and want[1] != got[1]):
            report.append(f"  {shown}: is {describe(got)}, should be {describe(want)}")
        elif want[0] == "file" and want[1] != got[1]:
            report += byte_diff(shown, want[1], got[1])
        elif check_permissions and want[2] is not None and want[2] != got[2]:
            report.append(f"  {shown}: permission bits {got[2]:o}, should be {want[2]:o}")
    return report


def run_diff(outcome, status, stdout=None, stderr=None):
    """Compares one run (a launch.Outcome) with its expected exit status and
    the bytes of each stream; a stream expected as None is not compared."""
    if outcome.trouble:
        return [f"  {outcome.trouble}"]
    report = []
    if outcome.status != status:
        report.append(f"  exit status {outcome.status}, should be {status}")
    for label, want, got in (("stdout", stdout, outcome.stdout), ("stderr", stderr, outcome.stderr)):
        if want is not None and got != want:
            report += byte_diff(label, want, got)
    return report
