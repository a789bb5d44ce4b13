#!/usr/bin/env python3
"""Fails unless the ZIP archive a user unpacks holds what it should.

  check_package.py CPACK CPACK_CONFIG VERSION BITS PROGRAM README

Makes the archive with CPACK from the build's CPACK_CONFIG in a fresh
folder. There must be one archive, addkvqs-VERSION-winBITS.zip, holding
exactly addkvqs.exe and README.md at its top, with the bytes of the built
PROGRAM and of README: the user puts both beside the host program.
"""

import os
import subprocess
import sys
import tempfile
import zipfile


def make_archives(cpack, config, folder):
    done = subprocess.run([cpack, "--config", config, "-B", folder],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"cpack failed with status {done.returncode}:\n"
                           f"{done.stdout}{done.stderr}")
    return sorted(name for name in os.listdir(folder) if name.endswith(".zip"))


def read(path):
    with open(path, "rb") as file:
        return file.read()


def member_failures(archive, expected):
    with zipfile.ZipFile(archive) as package:
        names = package.namelist()
        if sorted(names) != sorted(expected):
            return [f"the archive holds {names}, not exactly {sorted(expected)}"]
        return [f"{name} in the archive is not the bytes of {expected[name]}"
                for name in sorted(expected) if package.read(name) != read(expected[name])]


def main():
    if len(sys.argv) != 7:
        print(__doc__, file=sys.stderr)
        return 2
    cpack, config, version, bits, program, readme = sys.argv[1:]
    wanted = f"addkvqs-{version}-win{bits}.zip"
    with tempfile.TemporaryDirectory() as folder:
        archives = make_archives(cpack, config, folder)
        if archives != [wanted]:
            failures = [f"cpack made {archives or 'no archive'}, not only {wanted}"]
        else:
            failures = member_failures(os.path.join(folder, wanted),
                                       {"addkvqs.exe": program, "README.md": readme})
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"{wanted}: addkvqs.exe and README.md, as built")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
