#!/usr/bin/env python3
"""Fails unless a Windows program carries the resources it should.

  check_resources.py version PROGRAM VERSION DESCRIPTION --run COMMAND...
  check_resources.py manifest PROGRAM MANIFEST_SOURCE --run COMMAND...

COMMAND runs the resinfo tool (under Wine, say), which reads the resources
back through the system's own calls.

version: the version information must give VERSION (the project's, from
CMake) as the file and product version, both as text and as the four
numeric fields, DESCRIPTION as the file description, and the fixed names of
the program and its makers; no other usual string may be there.

manifest: the program must hold exactly one manifest, resource 1 in US
English (a second one, such as a default manifest of the toolchain's, would
compete with it), whose bytes are those of MANIFEST_SOURCE; and that
manifest must ask for the invoker's rights, name the supported systems and
leave long paths, the ANSI code page and the common controls as the system
has them.
"""

import argparse
import difflib
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

PROGRAM_NAME = "addkvqs"
MAKERS = "The addkvqs developers"

# The published identifiers of the systems the program is declared for.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}

# Elements that would change what the program does: paths past the
# 248-character directory limit, a code page other than the system's ANSI
# one, and a side-by-side dependency (the common controls).
FORBIDDEN_ELEMENTS = ("longPathAware", "activeCodePage", "dependency")


def resinfo(run, request, program):
    done = subprocess.run(run + [request, program], capture_output=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"resinfo {request} failed with status {done.returncode}:\n"
                           + done.stderr.decode(errors="replace"))
    return done.stdout


def numeric_fields(version):
    fields = version.split(".")
    return ".".join(fields + ["0"] * (4 - len(fields)))


def expected_version_report(version, description):
    return [
        f"FILEVERSION {numeric_fields(version)}",
        f"PRODUCTVERSION {numeric_fields(version)}",
        # US English, UTF-16.
        "Translation 040904B0",
        f"CompanyName={MAKERS}",
        f"FileDescription={description}",
        f"FileVersion={version}",
        f"InternalName={PROGRAM_NAME}",
        f"LegalCopyright=Copyright (c) {MAKERS}",
        f"OriginalFilename={PROGRAM_NAME}.exe",
        f"ProductName={PROGRAM_NAME}",
        f"ProductVersion={version}",
    ]


def check_version(run, program, version, description):
    found = resinfo(run, "version", program).decode("utf-8").splitlines()
    expected = expected_version_report(version, description)
    if found == expected:
        return []
    changes = list(difflib.unified_diff(expected, found, lineterm="", n=0))[2:]
    return ["the version information differs (- expected, + found):\n" + "\n".join(changes)]


def local_name(element):
    return element.tag.rpartition("}")[2]


def manifest_rule_failures(manifest):
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as error:
        return [f"the manifest is not well-formed XML: {error}"]
    elements = list(root.iter())
    failures = []
    levels = [(e.get("level"), e.get("uiAccess")) for e in elements
              if local_name(e) == "requestedExecutionLevel"]
    if levels != [("asInvoker", "false")]:
        failures.append(f"requestedExecutionLevel (level, uiAccess) is {levels}, "
                        "not only ('asInvoker', 'false')")
    systems = [e.get("Id") for e in elements if local_name(e) == "supportedOS"]
    if sorted(systems) != sorted(SUPPORTED_OS):
        failures.append(f"supportedOS names {systems}, not once each of "
                        + ", ".join(f"{name} {guid}" for guid, name in SUPPORTED_OS.items()))
    for name in FORBIDDEN_ELEMENTS:
        if any(local_name(e) == name for e in elements):
            failures.append(f"the manifest has a {name} element")
    return failures


def check_manifest(run, program, source):
    failures = []
    listed = resinfo(run, "manifests", program).decode("utf-8")
    if listed != "1 1033\n":
        pairs = [tuple(line.split()) for line in listed.splitlines()]
        failures.append(f"manifest resources (id, language) are {pairs}, "
                        "not only 1 in US English (1033)")
    embedded = resinfo(run, "manifest", program)
    with open(source, "rb") as file:
        written = file.read()
    if embedded != written:
        failures.append(f"manifest resource 1 ({len(embedded)} bytes) is not the bytes "
                        f"of {source} ({len(written)} bytes)")
    return failures + manifest_rule_failures(embedded)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=("version", "manifest"))
    parser.add_argument("program")
    parser.add_argument("expected", nargs="+")
    parser.add_argument("--run", nargs=argparse.REMAINDER, required=True)
    arguments = parser.parse_args()
    if arguments.what == "version":
        if len(arguments.expected) != 2:
            parser.error("version takes VERSION DESCRIPTION")
        failures = check_version(arguments.run, arguments.program, *arguments.expected)
    else:
        if len(arguments.expected) != 1:
            parser.error("manifest takes MANIFEST_SOURCE")
        failures = check_manifest(arguments.run, arguments.program, arguments.expected[0])
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"{arguments.program}: {arguments.what} as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
