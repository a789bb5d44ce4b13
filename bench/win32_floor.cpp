// The floor of a Windows run: only the calls that any run on the same input
// must make, one after the other, on one thread.
//
//   addkvqs_win32_floor DIR APPENDED CONSOLE [--with-lookups]
//
// reads DIR\KVR.HST whole, lists DIR\*.kvq, writes the bytes of the file
// CONSOLE to standard output 128 at a time (the console buffer of a file or
// a pipe), writes the history and then the bytes of the file APPENDED to
// DIR\KVR.~ST, flushes and closes it, and has it replace DIR\KVR.HST with
// DIR\KVR.HST.BAK as the backup. APPENDED and CONSOLE stand for what a run
// works out: they are read before anything else, like the history. Prints
// the failing step on standard error and exits 1 on any failure.
//
// With --with-lookups it also makes, for every file listed, the calls that
// the tool's comparison of paths makes for a file and for a history entry:
// the file's name lower-cased, as for the file, and DIR\name expanded to
// its full path and lower-cased, standing for one history entry
// (GetFullPathNameW, and CharLowerBuffW, found when the listing starts
// where the tool finds it: in kernelbase, else in user32, loaded for it).
// The bench's cases have as many history lines as files, 7 in 10 of them
// entries, so this makes a few more lookups than the tool.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kConsoleBuffer = 128;

[[noreturn]] void Fail(const char* step) {
  std::fprintf(stderr, "win32_floor: %s failed (error %lu)\n", step,
               static_cast<unsigned long>(GetLastError()));
  std::exit(1);
}

class Handle {
 public:
  explicit Handle(HANDLE handle, const char* step) : handle_(handle) {
    if (handle_ == INVALID_HANDLE_VALUE) Fail(step);
  }
  ~Handle() { CloseHandle(handle_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::vector<char> ReadWhole(const std::wstring& path) {
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr),
                    "open");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) Fail("size");
  std::vector<char> bytes(static_cast<std::size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty() &&
      (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
       got != bytes.size())) {
    Fail("read");
  }
  return bytes;
}

void WriteAll(HANDLE handle, const char* from, std::size_t count) {
  DWORD written = 0;
  if (count > 0 && (!WriteFile(handle, from, static_cast<DWORD>(count), &written, nullptr) ||
                    written != count)) {
    Fail("write");
  }
}

using CharLowerBuffFunction = DWORD(WINAPI*)(LPWSTR, DWORD);

CharLowerBuffFunction LoadCharLowerBuff() {
  FARPROC found = nullptr;
  if (const HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll")) {
    found = GetProcAddress(kernelbase, "CharLowerBuffW");
  }
  if (found == nullptr) {
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (user32 == nullptr) Fail("LoadLibraryW");
    found = GetProcAddress(user32, "CharLowerBuffW");
    if (found == nullptr) Fail("GetProcAddress");
  }
  return reinterpret_cast<CharLowerBuffFunction>(reinterpret_cast<void (*)()>(found));
}

// The lookups a comparison makes for one listed name.
class Lookups {
 public:
  explicit Lookups(const std::wstring& dir) : dir_(dir), lower_(LoadCharLowerBuff()) {}

  void Make(const wchar_t* name) {
    name_ = name;
    lower_(name_.data(), static_cast<DWORD>(name_.size()));
    // Built in place, so that the strings' room is reused and the floor
    // asks the heap for nothing per file.
    path_.assign(dir_);
    path_ += L'\\';
    path_ += name;
    const DWORD length = GetFullPathNameW(path_.c_str(), MAX_PATH, full_, nullptr);
    if (length == 0 || length >= MAX_PATH) Fail("GetFullPathNameW");
    lower_(full_, length);
  }

 private:
  const std::wstring& dir_;
  const CharLowerBuffFunction lower_;
  std::wstring name_;
  std::wstring path_;
  wchar_t full_[MAX_PATH];
};

unsigned long CountKvqFiles(const std::wstring& dir, bool with_lookups) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((dir + L"\\*.kvq").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) Fail("FindFirstFileW");
  std::unique_ptr<Lookups> lookups;
  if (with_lookups) lookups = std::make_unique<Lookups>(dir);
  unsigned long count = 0;
  do {
    ++count;
    if (lookups) lookups->Make(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

void WriteConsole(const std::vector<char>& bytes) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  for (std::size_t done = 0; done < bytes.size(); done += kConsoleBuffer) {
    const std::size_t piece = std::min<std::size_t>(kConsoleBuffer, bytes.size() - done);
    WriteAll(output, bytes.data() + done, piece);
  }
}

void WriteFlushed(const std::wstring& path, const std::vector<char>& history,
                  const std::vector<char>& appended) {
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                    "create");
  WriteAll(file.Get(), history.data(), history.size());
  WriteAll(file.Get(), appended.data(), appended.size());
  if (!FlushFileBuffers(file.Get())) Fail("FlushFileBuffers");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool with_lookups = argc == 5 && std::wstring(argv[4]) == L"--with-lookups";
  if (argc != 4 && !with_lookups) {
    std::fprintf(stderr, "usage: addkvqs_win32_floor DIR APPENDED CONSOLE [--with-lookups]\n");
    return 1;
  }
  const std::wstring dir = argv[1];
  const std::wstring history_path = dir + L"\\KVR.HST";
  const std::wstring temporary_path = dir + L"\\KVR.~ST";
  const std::wstring backup_path = dir + L"\\KVR.HST.BAK";
  const std::vector<char> appended = ReadWhole(argv[2]);
  const std::vector<char> console = ReadWhole(argv[3]);

  const std::vector<char> history = ReadWhole(history_path);
  if (CountKvqFiles(dir, with_lookups) == 0) Fail("listing");
  WriteConsole(console);
  WriteFlushed(temporary_path, history, appended);
  if (!ReplaceFileW(history_path.c_str(), temporary_path.c_str(), backup_path.c_str(),
                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    Fail("ReplaceFileW");
  }
  return 0;
}
