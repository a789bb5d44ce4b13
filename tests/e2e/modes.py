"""How a scenario is put to one build of the tool.

A mode knows how the tool names paths, how to start it, which bytes its
console lines come out as, and what the system calls an error. The POSIX
mode runs the native binary directly. The Wine mode runs a Windows build
through a launcher; it takes error texts from the Windows system itself,
through a helper program (see WineMode).
"""

import errno
import os
import shutil
import subprocess

# The errors scenarios name, by what went wrong. Each mode maps them to its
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


class PosixMode:
    name = "posix"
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

    def command(self, args):
        return [self.tool] + list(args)

    def environment(self, scenario_env, native_pwd, path_dirs):
        # Built from nothing, so that the caller's locale never leaks in.
        env = {"PATH": ":".join(path_dirs) if path_dirs else self.empty_dir, "PWD": native_pwd}
        for key, value in scenario_env.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def console_bytes(self, text, scenario_env):
        # UTF-8 on every stream; stray bytes of file names come out as they were.
        return text.encode("utf-8", "surrogateescape")

    def error_code(self, name):
        return POSIX_ERRORS[name]

    def error_text(self, name):
        text = os.strerror(self.error_code(name))
        return "" if text.startswith("Unknown error") else trim_system_text(text)

    def listing(self, native_dir):
        return os.listdir(native_dir)

    def can_drop_privileges(self):
        return True


# The Windows ANSI code page a locale gives, as Python codec names: the
# console bytes of a redirected stream are in that code page.
_LOCALE_CODE_PAGES = [
    (("zh_tw", "zh_hk", "zh_mo"), "cp950"),
    (("ja",), "cp932"),
    (("zh",), "gbk"),
    (("ko",), "cp949"),
    (("th",), "cp874"),
    (("cs", "hu", "pl", "ro", "hr", "sk", "sl", "sq", "bs"), "cp1250"),
    (("ru", "uk", "be", "bg", "mk", "sr", "kk"), "cp1251"),
    (("el",), "cp1253"),
    (("tr", "az"), "cp1254"),
    (("he",), "cp1255"),
    (("ar", "fa", "ur"), "cp1256"),
    (("et", "lv", "lt"), "cp1257"),
    (("vi",), "cp1258"),
]


def ansi_codec_for_locale(locale):
    lowered = locale.lower()
    if lowered.startswith("sr") and lowered.endswith("@latin"):
        return "cp1250"
    head = lowered.split(".")[0].split("@")[0]
    for prefixes, codec in _LOCALE_CODE_PAGES:
        for prefix in prefixes:
            if head == prefix or head.startswith(prefix + "_"):
                return codec
    return "cp1252"


class WineMode:
    """A Windows build run under Wine.

    Paths are Windows paths on drive Z:, which Wine maps to the Linux root.
    The Windows process gets its host search path from WINEPATH and its
    locale from WINE_LC_ALL (read by the launcher, scripts/lib/wine.sh).

    System error texts come from the system: `errtext_helper` is a Windows
    program that, given an error code as its argument, prints the
    untrimmed FormatMessageW text for it as UTF-8 on standard output.
    Without it, every scenario that names an error text fails and says so.
    """

    name = "wine"
    sep = "\\"
    check_permissions = False

    def __init__(self, binary, launcher, errtext_helper=None):
        self.binary = os.path.abspath(binary)
        self.launcher = list(launcher)
        self.errtext_helper = errtext_helper
        self.tool = None
        self._texts = {}

    def prepare(self, private_dir):
        bin_dir = os.path.join(private_dir, "bin")
        os.makedirs(bin_dir)
        self.tool = os.path.join(bin_dir, "addkvqs.exe")
        shutil.copy2(self.binary, self.tool)

    def tool_path(self, native):
        return "Z:" + native.replace("/", "\\")

    def command(self, args):
        return self.launcher + [self.tool] + list(args)

    def environment(self, scenario_env, native_pwd, path_dirs):
        env = {k: v for k, v in os.environ.items()
               if k.startswith("WINE") or k in ("HOME", "USER", "LOGNAME", "TMPDIR",
                                                  "XDG_RUNTIME_DIR")}
        env["PATH"] = "/usr/bin:/bin"
        env["WINEPATH"] = ";".join(self.tool_path(d) for d in path_dirs)
        locale = effective_locale(scenario_env)
        env["WINE_LC_ALL"] = locale if locale else "C.UTF-8"
        return env

    def console_bytes(self, text, scenario_env):
        # A pipe gets the ANSI code page; what it cannot hold becomes "?".
        locale = effective_locale(scenario_env) or "C.UTF-8"
        return text.encode(ansi_codec_for_locale(locale), "replace")

    def error_code(self, name):
        return WINDOWS_ERRORS[name]

    def error_text(self, name):
        code = self.error_code(name)
        if code not in self._texts:
            if not self.errtext_helper:
                raise RuntimeError("no --errtext-helper given: cannot ask Windows for the "
                                   f"text of error {code}")
            done = subprocess.run(self.launcher + [self.errtext_helper, str(code)],
                                  stdin=subprocess.DEVNULL, capture_output=True, check=True)
            self._texts[code] = trim_system_text(done.stdout.decode("utf-8"))
        return self._texts[code]

    def listing(self, native_dir):
        # Wine hands out a directory's entries sorted as the system compares
        # names: letters in capitals first, then code unit by code unit.
        return sorted(os.listdir(native_dir), key=_windows_name_order)

    def can_drop_privileges(self):
        return False


def _windows_name_order(name):
    upper = "".join(c.upper() if len(c.upper()) == 1 else c for c in name)
    return (upper.encode("utf-16-be", "surrogatepass"), name.encode("utf-16-be", "surrogatepass"))
