# Helpers for running the Windows builds under Wine, headless.
#
# Sourced:
#   source scripts/lib/wine.sh
#   wine_prefix_create "$tmp/wine"     # ~12 s the first time, then instant
#   wine_run "$tmp/wine" build-win64/addkvqs.exe args... <in >out 2>err
#   wine_prefix_stop "$tmp/wine"
#
# Executed:
#   bash scripts/lib/wine.sh run PREFIX EXE [ARGS...]
# creates and starts PREFIX when needed, under a lock, then runs EXE.
#   bash scripts/lib/wine.sh test PREFIX EXE [ARGS...]
# does the same for a test program that may run twice (the toolchain files
# use it as ctest's emulator): see wine_run_test.
#
# A prefix is a 64-bit (WoW64) one that runs 64-bit and 32-bit programs. It
# takes about 1.3 GB, since Debian's Wine copies its DLLs into it: share one
# between tests instead of making one per test.

# Seconds the wineserver stays up after the last program exits.
: "${WINE_LINGER:=60}"

# Locale of the Windows programs. C.UTF-8 gives ANSI code page 1252, OEM 437
# and English system messages, and makes Wine decode the Linux command line,
# environment and file names as UTF-8 (under C or POSIX it garbles non-ASCII).
# Wine takes the code page from LC_ALL even when that locale isn't installed
# (e.g. WINE_LC_ALL=ja_JP.UTF-8 gives 932), but from LANG only if it is.
: "${WINE_LC_ALL:=C.UTF-8}"

# Runs a command in the environment used for all Wine commands: no X or
# Wayland display, no debug output, no prompts to install .NET or Gecko.
_wine_env() {
  local prefix=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL="$WINE_LC_ALL" \
    WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}

# wine_prefix_start DIR: starts DIR's wineserver and Wine's background
# services, unless the server is up already. Their stdio is /dev/null: if the
# first program of a session started them instead, they would inherit its
# stdout and keep the pipe open (ctest then waits ~2.5 s for every test).
wine_prefix_start() {
  local prefix=$1
  _wine_env "$prefix" /usr/lib/wine/wineserver -p"$WINE_LINGER" </dev/null >/dev/null 2>&1 || return 0
  _wine_env "$prefix" /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
}

# wine_prefix_create DIR: makes DIR an initialised prefix if it isn't one yet,
# and starts it.
wine_prefix_create() {
  local prefix
  mkdir -p "$1" || return
  prefix=$(cd "$1" && pwd) || return
  if [[ ! -e $prefix/.initialised ]]; then
    # A server left over from an interrupted setup would never let -w return.
    wine_prefix_stop "$prefix"
    _wine_env "$prefix" /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1 || return
    _wine_env "$prefix" /usr/lib/wine/wineserver -w || return
    touch "$prefix/.initialised"
  fi
  wine_prefix_start "$prefix"
}

# wine_loader EXE: prints the Wine loader for EXE's PE machine type. A name
# that is not a Linux file (a Windows path, say) gets the 32-bit loader,
# which hands 64-bit programs on to wine64 itself.
wine_loader() {
  local exe=$1 pe machine
  [[ -f $exe ]] || { echo /usr/lib/wine/wine; return; }
  pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$exe" | tr -d ' ')
  case $machine in
    8664) echo /usr/lib/wine/wine64 ;;
    014c) echo /usr/lib/wine/wine ;;
    *) echo "wine_loader: $exe: not an x86 or x64 PE file" >&2; return 1 ;;
  esac
}

# wine_run DIR EXE [ARGS...]: runs EXE in prefix DIR with stdin, stdout and
# stderr passed through untouched. Returns EXE's exit code: its low byte,
# except that a nonzero code whose low byte is 0 becomes 1.
wine_run() {
  local prefix=$1 exe=$2 loader
  shift 2
  loader=$(wine_loader "$exe") || return 126
  _wine_env "$prefix" "$loader" "$exe" "$@"
}

# wine_run_test DIR EXE [ARGS...]: wine_run, again (up to three runs in
# all) while the Wine loader itself is killed by SIGSEGV, or while a run
# ends with status 1 having printed nothing on stdout.
# - A fault in the Windows program never shows as SIGSEGV: Wine turns it
#   into an exception and the program's exit code. The 32-bit loader does
#   crash on its own, though, in about one run in seventy under load, when a
#   thread is still starting as the process exits; GoogleTest's Windows
#   build starts such a thread in every run (it watches the main thread).
# - Wine now and then ends a start with status 1 before the program has
#   done anything, when its loader cannot map the shared user data page at
#   its fixed address (c0000018); a test program always prints something.
# The output of such a run stays, followed by a line that says what
# happened; only its exit code is dropped.
wine_run_test() {
  local status attempt printed
  printed=$(mktemp)
  for attempt in 1 2 3; do
    # The program's status, with or without pipefail.
    { wine_run "$@" | tee "$printed"; status=${PIPESTATUS[0]}; } || true
    ((attempt < 3)) || break
    if ((status == 128 + 11)); then
      echo "wine.sh: the Wine loader crashed (SIGSEGV) running $2; running it again" >&2
    elif ((status == 1)) && [[ ! -s $printed ]]; then
      echo "wine.sh: $2 ended with status 1 having printed nothing; running it again" >&2
    else
      break
    fi
  done
  rm -f "$printed"
  return "$status"
}

# wine_prefix_stop DIR: kills the prefix's wineserver and the programs still
# running in it, and waits until it is gone. Harmless if none is running.
# Call it before deleting DIR: a server whose prefix is gone can only be
# found by its pid.
wine_prefix_stop() {
  local prefix=$1
  [[ -d $prefix ]] || return 0
  _wine_env "$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  _wine_env "$prefix" /usr/lib/wine/wineserver -w 2>/dev/null || true
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  if [[ $# -lt 3 || ($1 != run && $1 != test) ]]; then
    echo "usage: $0 run|test PREFIX EXE [ARGS...]" >&2
    exit 64
  fi
  verb=$1 prefix=$2
  shift 2
  mkdir -p "$prefix"
  {
    flock 9
    # Nothing has run yet if the prefix could not be started, so that is
    # tried again; a failure that stays is said on stderr, so that it is not
    # taken for the program's own.
    for attempt in 1 2 3; do
      status=0
      wine_prefix_create "$prefix" 9>&- || status=$?  # the server must not inherit the lock
      ((status != 0 && attempt < 3)) || break
      sleep 1
    done
    if ((status != 0)); then
      echo "wine.sh: could not start the Wine prefix $prefix (status $status)" >&2
      exit 125
    fi
  } 9>"$prefix.lock"
  case $verb in
    run) wine_run "$prefix" "$@" ;;
    test) wine_run_test "$prefix" "$@" ;;
  esac
fi
