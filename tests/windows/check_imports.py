#!/usr/bin/env python3
"""Fails unless a Windows program imports system DLLs only.

  check_imports.py OBJDUMP PROGRAM.exe [UNWANTED.dll...]

The program is handed out as a single file to run from any folder, so a DLL
of the compiler's runtime (C++ library, GCC support, threads) would be
missing there. Reads the import table with the cross objdump ("-p") and
accepts the system's own DLLs only, less any named after the program: a
system DLL that is dear to load at start (user32) can be kept out that way.
"""

import re
import subprocess
import sys

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll", "ucrtbase.dll"}
# The system's API sets, which the universal runtime is reached through.
SYSTEM_DLL_PATTERN = re.compile(r"api-ms-win-[a-z0-9-]+\.dll")


def is_system_dll(name):
    lowered = name.lower()
    return lowered in SYSTEM_DLLS or SYSTEM_DLL_PATTERN.fullmatch(lowered) is not None


def imported_dlls(objdump, program):
    done = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{objdump} -p {program} failed:\n{done.stderr}")
    return re.findall(r"^\s*DLL Name:\s*(\S+)\s*$", done.stdout, re.MULTILINE)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    objdump, program = sys.argv[1:3]
    unwanted = {name.lower() for name in sys.argv[3:]}
    names = imported_dlls(objdump, program)
    print(f"{program} imports: {', '.join(names) or 'nothing'}")
    # A program without an import table would mean the listing was not read.
    if not names:
        print("FAIL: no DLL Name line in the objdump listing")
        return 1
    foreign = [name for name in names if not is_system_dll(name)]
    if foreign:
        print("FAIL: not system DLLs: " + ", ".join(foreign))
        return 1
    kept_out = [name for name in names if name.lower() in unwanted]
    if kept_out:
        print("FAIL: imports what it must load only when needed: " + ", ".join(kept_out))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
