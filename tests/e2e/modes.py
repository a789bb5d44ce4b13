"""How a run is put to one build of the tool.

A mode knows how the tool names paths, how to start a program, which bytes
the console lines come out as, the order a directory lists in, and what the
system calls an error. The POSIX mode runs the native binary directly. The
two Wine modes run a 64-bit or a 32-bit Windows build through a launcher and
take error texts from the Windows system itself (see WineMode).

`family` is the name the tables' `modes` use: "posix" or "wine".
"""

import errno
import os
import shutil

import launch

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_SH = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "lib", "wine.sh"))
WINE_LOCALES = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "lib",
                                             "wine_locales.txt"))

# The errors the tables name, by what went wrong. Each mode maps them to its
# own codes: on POSIX a missing directory on the way is ENOENT like a missing
# file, while Windows tells the two apart.
POSIX_ERRORS = {
    "file_not_found": errno.ENOENT,
    "path_not_found": errno.ENOENT,
    "not_a_directory": errno.ENOTDIR,
    "is_a_directory": errno.EISDIR,
    "access_denied": errno.EACCES,
    "not_supported": errno.EOPNOTSUPP,
    "symlink_loop": errno.ELOOP,
    "too_many_links": errno.EMLINK,
    "disk_full": errno.ENOSPC,
    "broken_pipe": errno.EPIPE,
}

# Windows error codes for the same failures, as the Win32 calls report them.
WINDOWS_ERRORS = {
    "file_not_found": 2,
    "path_not_found": 3,
    "not_a_directory": 3,
    "is_a_directory": 5,
    "access_denied": 5,
    "disk_full": 112,
    "broken_pipe": 109,
}

# The locale of a Windows run whose table names none.
DEFAULT_WINE_LOCALE = "C.UTF-8"


def trim_system_text(text):
    """Trailing characters up to U+0020 and trailing full stops go, repeatedly."""
    end = len(text)
    while end > 0 and (ord(text[end - 1]) <= 0x20 or text[end - 1] == "."):
        end -= 1
    return text[:end]


def effective_locale(env):
    """The first of LC_ALL, LC_CTYPE, LANG that is set and not empty."""
    for name in ("LC_ALL", "LC_CTYPE", "LANG"):
        if env.get(name):
            return env[name]
    return ""


def _locale_key(name):
    return name.lower().replace("utf-8", "utf8")


def read_locale_code_pages(path=WINE_LOCALES):
    """The table of locales Wine runs in: locale name -> ANSI code page."""
    table = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            fields = line.split("#", 1)[0].split()
            if fields:
                locale, code_page = fields
                table[_locale_key(locale)] = int(code_page)
    return table


class PosixMode:
    name = family = "posix"
    # Runs of each start: see launch.start_past_failed_starts.
    start_tries = 1
    sep = "/"
    # Permission bits mean something here; the replaced file keeps them.
    check_permissions = True

    def __init__(self, binary):
        self.binary = os.path.abspath(binary)
        self.tool = None
        self.empty_dir = None

    def prepare(self, private_dir):
        # The tool looks for the host executable in its own directory first,
        # so it runs from a directory that holds nothing else.
        bin_dir = os.path.join(private_dir, "bin")
        os.makedirs(bin_dir)
        self.tool = os.path.join(bin_dir, "addkvqs")
        shutil.copy2(self.binary, self.tool)
        os.chmod(self.tool, 0o755)
        self.empty_dir = os.path.join(private_dir, "empty")
        os.makedirs(self.empty_dir)

    def tool_path(self, native):
        return native

    def command(self, program, args):
        return [program] + list(args)

    def environment(self, run_env, native_pwd, path_dirs):
        # Built from nothing, so that the caller's locale never leaks in.
        env = {"PATH": ":".join(path_dirs) if path_dirs else self.empty_dir, "PWD": native_pwd}
        for key, value in run_env.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def console_bytes(self, text, run_env, errors="replace"):
        # UTF-8 on every stream; stray bytes of file names come out as they were.
        return text.encode("utf-8", "surrogateescape")

    def error_code(self, name):
        return POSIX_ERRORS[name]

    def system_text(self, code):
        text = os.strerror(code)
        return "" if text.startswith("Unknown error") else trim_system_text(text)

    def error_text(self, name):
        return self.system_text(self.error_code(name))

    def listing(self, native_dir):
        return os.listdir(native_dir)

    def can_drop_privileges(self):
        return True


class WineMode:
    """A Windows build run under Wine.

    Paths are Windows paths on drive Z:, which Wine maps to the Linux root.
    A Windows process gets its host search path from WINEPATH and its
    locale from WINE_LC_ALL (read by the launcher, scripts/lib/wine.sh).

    System error texts come from the system: `errtext` is a Windows program
    that, given an error code as its argument, prints the FormatMessageW
    text for it as UTF-8 on standard output. Without it, every run that
    names an error text fails and says so.
    """

    family = "wine"
    start_tries = 3
    sep = "\\"
    check_permissions = False

    def __init__(self, binary, bits, launcher, errtext=None):
        self.name = f"wine{bits}"
        self.bits = bits
        self.binary = os.path.abspath(binary)
        self.launcher = list(launcher)
        self.errtext = errtext
        self.tool = None
        self._texts = {}
        self._code_pages = read_locale_code_pages()

    def prepare(self, private_dir):
        bin_dir = os.path.join(private_dir, "bin")
        os.makedirs(bin_dir)
        self.tool = os.path.join(bin_dir, "addkvqs.exe")
        shutil.copy2(self.binary, self.tool)

    def tool_path(self, native):
        return "Z:" + native.replace("/", "\\")

    def command(self, program, args):
        return self.launcher + [program] + list(args)

    def environment(self, run_env, native_pwd, path_dirs):
        env = {k: v for k, v in os.environ.items()
               if k.startswith("WINE") or k in ("HOME", "USER", "LOGNAME", "TMPDIR",
                                                  "XDG_RUNTIME_DIR")}
        env["PATH"] = "/usr/bin:/bin"
        env["WINEPATH"] = ";".join(self.tool_path(d) for d in path_dirs)
        env["WINE_LC_ALL"] = effective_locale(run_env) or DEFAULT_WINE_LOCALE
        return env

    def ansi_codec(self, run_env):
        """The ANSI code page of the run's locale, as a Python codec name."""
        locale = effective_locale(run_env) or DEFAULT_WINE_LOCALE
        code_page = self._code_pages.get(_locale_key(locale))
        if code_page is None:
            raise LookupError(f"locale {locale} is not in {WINE_LOCALES}")
        return f"cp{code_page}"

    def console_bytes(self, text, run_env, errors="replace"):
        # A pipe gets the ANSI code page; by default what it cannot hold
        # becomes "?".
        return text.encode(self.ansi_codec(run_env), errors)

    def error_code(self, name):
        return WINDOWS_ERRORS[name]

    def system_text(self, code):
        if code not in self._texts:
            if not self.errtext:
                raise RuntimeError("no --windows-tools given: cannot ask Windows for the "
                                   f"text of error {code}")
            done = launch.start_past_failed_starts(
                self, lambda: launch.start(self.command(self.errtext, [str(code)]), "/",
                                           self.environment({}, "/", [])),
                lambda: None)
            if done.status != 0:
                raise RuntimeError(f"errtext {code} failed: {done.stderr!r}")
            self._texts[code] = trim_system_text(done.stdout.decode("utf-8"))
        return self._texts[code]

    def error_text(self, name):
        return self.system_text(self.error_code(name))

    def listing(self, native_dir):
        # Wine hands out a directory's entries sorted as the system compares
        # names: letters in capitals first, then code unit by code unit.
        return sorted(os.listdir(native_dir), key=_windows_name_order)

    def can_drop_privileges(self):
        return False


def _windows_name_order(name):
    upper = "".join(c.upper() if len(c.upper()) == 1 else c for c in name)
    return (upper.encode("utf-16-be", "surrogatepass"), name.encode("utf-16-be", "surrogatepass"))


def wine_launcher(prefix):
    """The default way to start a Windows program: scripts/lib/wine.sh, which
    makes and starts the prefix on first use."""
    return ["/bin/bash", WINE_SH, "run", prefix]


def pe_machine_bits(path):
    """32 or 64 for a Windows executable for x86 or x64; None for any other
    file."""
    with open(path, "rb") as handle:
        head = handle.read(4096)
    if head[:2] != b"MZ" or len(head) < 64:
        return None
    pe = int.from_bytes(head[60:64], "little")
    if head[pe:pe + 4] != b"PE\0\0":
        return None
    machine = int.from_bytes(head[pe + 4:pe + 6], "little")
    return {0x8664: 64, 0x014C: 32}.get(machine)
