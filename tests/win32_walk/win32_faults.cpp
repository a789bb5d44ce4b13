/*
 * Swaps the entries of the Win32 call table for wrappers that count calls by kind and, where a
 * plan matches, fail the call, shorten it, end the process around it or disturb the files first.
 * Install sets the plans, clears the record and puts the wrappers in place, so it has to run
 * before the calls that are to be counted. A wrapper asks Next for its plan and hands the real
 * call to Around; real work goes through RealCalls, which keeps the wrappers out of their own
 * counts. Plans and records also have a text form, written and read back by the Format and Parse
 * pairs.
 */
#include "tests/win32_walk/win32_faults.h"

#include <charconv>
#include <sstream>

#include "platform/win32/win32_calls.h"

namespace addkvqs::win32_walk {
namespace {

using win32::Calls;
using win32::RealCalls;

// The order must match the values of CallKind: KindName indexes this table with the kind, and
// KindNamed turns a found index back into one.
constexpr std::array<std::string_view, kCallKindCount> kKindNames = {
    "open_history",  "create_temporary", "open_temporary", "open_other", "delete_file",
    "read_file",     "write_file",       "write_console",  "flush",      "close",
    "file_info",     "set_file_pointer", "find_first",     "find_next",  "file_attributes",
    "set_directory", "full_path",        "replace_file",   "move_file",  "to_wide",
    "to_multibyte"};

// Indexed by the value of Action in FormatPlan and cast back in ParsePlan, so a new action needs
// its name at the matching place.
constexpr std::array<std::string_view, 11> kActionNames = {
    "fail",         "half",       "aside",     "aside_remade",  "crash_before", "crash_after",
    "link_outside", "plant_file", "move_away", "away_and_back", "second_name"};

// State shared by all the wrappers. Neither variable is locked, so the numbering assumes that the
// table is called from one thread.
std::vector<Plan> plans_in_force;
CallRecord record;

// Ends the process without running destructors or flushing buffered streams, so the files stay as
// the calls made so far left them. The record is lost too, as it lives in memory.
[[noreturn]] void Crash() {
  TerminateProcess(GetCurrentProcess(), kCrashExitCode);
  // Keeps the [[noreturn]] promise should TerminateProcess return: no later call of the program
  // may run after the planned stop.
  for (;;) Sleep(INFINITE);
}

// Counts the call and answers the plan that acts on it, if any.
const Plan* Next(CallKind kind) {
  // Incremented before use, so the first call of a kind is number 1, which is how a plan's k
  // counts.
  const int number = ++record.counts[static_cast<int>(kind)];
  // The first matching plan wins and the rest are not looked at. With k = 2, call 2 matches; with
  // from_k_on set, calls 3, 4 and so on match as well. The pointer returned points into
  // plans_in_force and holds until the next Install.
  for (const Plan& plan : plans_in_force) {
    if (plan.kind == kind && (number == plan.k || (plan.from_k_on && number > plan.k))) {
      ++record.acted;
      // Stopping here, before the wrapper gets its plan, means the real call has not been made.
      if (plan.action == Action::kCrashBefore) Crash();
      return &plan;
    }
  }
  return nullptr;
}

// Makes the call, or fails it as planned, or stops after it.
template <class Result, class Call>
Result Around(const Plan* plan, Result failed, Call call) {
  // A planned failure skips the real call, so output parameters stay untouched; the caller sees
  // just the failure value and the last error.
  if (plan != nullptr && plan->action == Action::kFail) {
    SetLastError(plan->error);
    return failed;
  }
  const Result result = call();
  // The system has done the work by now, but the program stops before it learns the result. Other
  // actions pass through unchanged, since the wrappers handle them around or inside the call.
  if (plan != nullptr && plan->action == Action::kCrashAfter) Crash();
  return result;
}

bool EndsWith(const wchar_t* name, std::wstring_view end) {
  return std::wstring_view(name).ends_with(end);
}

// CREATE_NEW makes this fail on a name that is taken, so callers pass a free one. The real calls
// are used, so the file adds nothing to the record and sets off no plan.
void MakeFile(LPCWSTR name, std::string_view bytes) {
  const HANDLE file = RealCalls().create_file(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  RealCalls().write_file(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  RealCalls().close_handle(file);
}

// Relies on the order of Action: kLinkOutside and all values after it are the disturbances that
// ActOnTemporary carries out.
bool ActsAsAnotherProgram(const Plan* plan) {
  return plan != nullptr && plan->action >= Action::kLinkOutside;
}

void MoveOver(const std::wstring& from, const std::wstring& to) {
  RealCalls().move_file_ex(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// What another program does to the temporary file, by the real calls; each
// new name it puts at the temporary name comes in one move, as it would
// from a program that wants the tool to meet it there.
void ActOnTemporary(Action action, const std::wstring& temporary) {
  // Keeps the last backslash, so C:\a\KVR.~ST gives C:\a\. Without a backslash, npos + 1 wraps to
  // 0 and the folder is empty, which makes the names relative to the current directory.
  const std::wstring folder = temporary.substr(0, temporary.find_last_of(L'\\') + 1);
  const std::wstring beside = folder + L"..\\";
  const std::wstring planted = folder + L"planted";
  const std::wstring moved = folder + std::wstring(kMovedName);
  switch (action) {
    case Action::kLinkOutside:
      // The first argument is the new name, the second the existing file. After the move the
      // temporary name is a hard link to a file in the parent folder, and bytes written through it
      // would land in that file.
      CreateHardLinkW(planted.c_str(), (beside + std::wstring(kOutsideName)).c_str(), nullptr);
      MoveOver(planted, temporary);
      return;
    case Action::kPlantFile:
      MakeFile(planted.c_str(), kPlantedBytes);
      MoveOver(planted, temporary);
      return;
    case Action::kMoveAway:
      MoveOver(temporary, moved);
      return;
    case Action::kMoveAwayAndBack:
      // The same file ends up under the same name again; just its stay there was interrupted.
      MoveOver(temporary, moved);
      MoveOver(moved, temporary);
      return;
    case Action::kSecondName:
      // Here the temporary file is the existing one and gains another name in the parent folder,
      // while its own name stays in place.
      CreateHardLinkW((beside + std::wstring(kSecondNameName)).c_str(), temporary.c_str(), nullptr);
      return;
    default:
      return;
  }
}

HANDLE WINAPI CreateFileCounted(LPCWSTR name, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                HANDLE model) {
  // The disposition is tested first, so creating KVR.~ST counts as create_temporary and a later
  // open of it as open_temporary. The suffix must match exactly: KVR.HST.BAK counts as open_other.
  const CallKind kind = disposition == CREATE_NEW    ? CallKind::kCreateTemporary
                        : EndsWith(name, L"KVR.HST") ? CallKind::kOpenHistory
                        : EndsWith(name, L"KVR.~ST") ? CallKind::kOpenTemporary
                                                     : CallKind::kOpenOther;
  const Plan* plan = Next(kind);
  // Done before the real open, so that the open meets the changed folder. Around then makes the
  // call normally, as these actions neither fail nor stop it.
  if (ActsAsAnotherProgram(plan)) ActOnTemporary(plan->action, name);
  return Around(plan, INVALID_HANDLE_VALUE, [&] {
    return RealCalls().create_file(name, access, share, security, disposition, flags, model);
  });
}

BOOL WINAPI DeleteFileCounted(LPCWSTR name) {
  return Around(Next(CallKind::kDeleteFile), FALSE, [&] { return RealCalls().delete_file(name); });
}

// Rounds down, so 5 bytes become 2 and 1 becomes 0. The real call gets the smaller count and
// reports its own result, so the caller sees a success with fewer bytes than it asked for.
DWORD Halved(const Plan* plan, DWORD count) {
  return plan != nullptr && plan->action == Action::kShortTransfer ? count / 2 : count;
}

BOOL WINAPI ReadFileCounted(HANDLE file, LPVOID into, DWORD count, LPDWORD got,
                            LPOVERLAPPED overlapped) {
  const Plan* plan = Next(CallKind::kReadFile);
  return Around(plan, FALSE, [&] {
    return RealCalls().read_file(file, into, Halved(plan, count), got, overlapped);
  });
}

// Compares handles, not device types, so writes to a standard stream redirected to a file still
// count as write_console.
bool IsStandardHandle(HANDLE file) {
  return file == GetStdHandle(STD_OUTPUT_HANDLE) || file == GetStdHandle(STD_ERROR_HANDLE);
}

BOOL WINAPI WriteFileCounted(HANDLE file, LPCVOID from, DWORD count, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  const Plan* plan = Next(IsStandardHandle(file) ? CallKind::kWriteConsole : CallKind::kWriteFile);
  return Around(plan, FALSE, [&] {
    return RealCalls().write_file(file, from, Halved(plan, count), written, overlapped);
  });
}

BOOL WINAPI FlushCounted(HANDLE file) {
  return Around(Next(CallKind::kFlush), FALSE,
                [&] { return RealCalls().flush_file_buffers(file); });
}

BOOL WINAPI CloseCounted(HANDLE handle) {
  const Plan* plan = Next(CallKind::kClose);
  // A close that fails still releases the handle, as the system's does.
  if (plan != nullptr && plan->action == Action::kFail) RealCalls().close_handle(handle);
  // On a planned failure Around does not close a second time, and it sets the error after the real
  // close, which therefore cannot overwrite the planned code.
  return Around(plan, FALSE, [&] { return RealCalls().close_handle(handle); });
}

BOOL WINAPI FileInformationCounted(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  return Around(Next(CallKind::kFileInformation), FALSE,
                [&] { return RealCalls().get_file_information_by_handle(file, information); });
}

DWORD WINAPI SetFilePointerCounted(HANDLE file, LONG low, PLONG high, DWORD method) {
  // This value can also be the low half of a valid position, so a caller needs the last error, set
  // by Around, to tell a failure.
  return Around(Next(CallKind::kSetFilePointer), INVALID_SET_FILE_POINTER,
                [&] { return RealCalls().set_file_pointer(file, low, high, method); });
}

HANDLE WINAPI FindFirstCounted(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
  return Around(Next(CallKind::kFindFirst), INVALID_HANDLE_VALUE,
                [&] { return RealCalls().find_first_file(pattern, found); });
}

BOOL WINAPI FindNextCounted(HANDLE search, LPWIN32_FIND_DATAW found) {
  return Around(Next(CallKind::kFindNext), FALSE,
                [&] { return RealCalls().find_next_file(search, found); });
}

DWORD WINAPI FileAttributesCounted(LPCWSTR name) {
  return Around(Next(CallKind::kFileAttributes), INVALID_FILE_ATTRIBUTES,
                [&] { return RealCalls().get_file_attributes(name); });
}

BOOL WINAPI SetDirectoryCounted(LPCWSTR name) {
  return Around(Next(CallKind::kSetDirectory), FALSE,
                [&] { return RealCalls().set_current_directory(name); });
}

DWORD WINAPI FullPathCounted(LPCWSTR name, DWORD room, LPWSTR into, LPWSTR* file_part) {
  // DWORD{0} rather than 0, because Result is deduced from this argument and a plain 0 would make
  // it int.
  return Around(Next(CallKind::kFullPath), DWORD{0},
                [&] { return RealCalls().get_full_path_name(name, room, into, file_part); });
}

BOOL WINAPI ReplaceFileCounted(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                               LPVOID exclude, LPVOID reserved) {
  const Plan* plan = Next(CallKind::kReplaceFile);
  // The replacement is the temporary file, so the disturbance falls between its last use and the
  // real replacement.
  if (ActsAsAnotherProgram(plan)) ActOnTemporary(plan->action, replacement);
  BOOL done;
  if (plan != nullptr &&
      (plan->action == Action::kMoveAside || plan->action == Action::kMoveAsideAndRemake)) {
    // What the system leaves when the replacement cannot take the history
    // file's name: the history file is the backup now.
    RealCalls().move_file_ex(replaced, backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    // The move has just freed the name, so the CREATE_NEW in MakeFile can succeed. Both steps use
    // the real calls, so a move back by the program is still move_file number 1.
    if (plan->action == Action::kMoveAsideAndRemake) MakeFile(replaced, kMadeMeanwhile);
    // Set last, since the real calls above may change the last error. This is code 1177.
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    done = FALSE;
  } else {
    done = Around(plan, FALSE, [&] {
      return RealCalls().replace_file(replaced, replacement, backup, flags, exclude, reserved);
    });
  }
  // Saved before the record is touched, because adding an entry may allocate and disturb the last
  // error; it is put back for the caller. Real failures are tallied as well as planned ones.
  const DWORD error = GetLastError();
  if (!done) ++record.replace_errors[error];
  SetLastError(error);
  return done;
}

BOOL WINAPI MoveFileCounted(LPCWSTR from, LPCWSTR to, DWORD flags) {
  return Around(Next(CallKind::kMoveFile), FALSE,
                [&] { return RealCalls().move_file_ex(from, to, flags); });
}

int WINAPI ToWideCounted(UINT code_page, DWORD flags, LPCCH bytes, int size, LPWSTR into,
                         int room) {
  return Around(Next(CallKind::kToWide), 0, [&] {
    return RealCalls().multi_byte_to_wide_char(code_page, flags, bytes, size, into, room);
  });
}

int WINAPI ToMultiByteCounted(UINT code_page, DWORD flags, LPCWCH text, int size, LPSTR into,
                              int room, LPCCH default_char, LPBOOL used_default) {
  return Around(Next(CallKind::kToMultiByte), 0, [&] {
    return RealCalls().wide_char_to_multi_byte(code_page, flags, text, size, into, room,
                                               default_char, used_default);
  });
}

template <class Number>
std::optional<Number> NumberIn(std::string_view text) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be the number: 12 passes, while 12x, an empty text or a value too large
  // for Number gives nullopt.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Empty parts are kept, so a::b gives a, an empty part and b, and an empty text gives one empty
// part. The parts are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::string_view KindName(CallKind kind) {
  return kKindNames[static_cast<int>(kind)];
}

std::optional<CallKind> KindNamed(std::string_view name) {
  for (int i = 0; i < kCallKindCount; ++i) {
    if (kKindNames[i] == name) return static_cast<CallKind>(i);
  }
  return std::nullopt;
}

std::vector<CallKind> AllCallKinds() {
  std::vector<CallKind> kinds;
  for (int i = 0; i < kCallKindCount; ++i) kinds.push_back(static_cast<CallKind>(i));
  return kinds;
}

// Writes kind, k and action, then the error for kFail, then on for from_k_on. Disk full from the
// third write onwards is write_file:3:fail:112:on.
std::string FormatPlan(const Plan& plan) {
  std::ostringstream word;
  word << KindName(plan.kind) << ":" << plan.k << ":"
       << kActionNames[static_cast<int>(plan.action)];
  if (plan.action == Action::kFail) word << ":" << plan.error;
  if (plan.from_k_on) word << ":on";
  return word.str();
}

// Reads what FormatPlan writes and rejects the rest with nullopt, so a mistyped plan is not taken
// for a weaker one.
std::optional<Plan> ParsePlan(std::string_view word) {
  const std::vector<std::string_view> parts = Split(word, ':');
  if (parts.size() < 3) return std::nullopt;
  Plan plan;
  const std::optional<CallKind> kind = KindNamed(parts[0]);
  const std::optional<int> k = NumberIn<int>(parts[1]);
  if (!kind || !k) return std::nullopt;
  plan.kind = *kind;
  plan.k = *k;
  // The index of the first part not yet read: 3 after kind, k and action, 4 once an error code
  // follows.
  std::size_t next = 3;
  bool known = false;
  for (std::size_t i = 0; i < kActionNames.size(); ++i) {
    if (kActionNames[i] == parts[2]) {
      plan.action = static_cast<Action>(i);
      known = true;
    }
  }
  if (!known) return std::nullopt;
  if (plan.action == Action::kFail) {
    if (parts.size() < 4) return std::nullopt;
    const std::optional<unsigned> error = NumberIn<unsigned>(parts[3]);
    if (!error) return std::nullopt;
    plan.error = *error;
    next = 4;
  }
  if (next < parts.size() && parts[next] == "on") {
    plan.from_k_on = true;
    ++next;
  }
  // Leftover parts reject the word: in close:1:half:5 the 5 is neither an error code nor on, so
  // next stays 3 of 4.
  if (next != parts.size()) return std::nullopt;
  return plan;
}

// Kinds without calls are written too, with a 0. Replacement errors take three words where the
// other lines take two, which is how ParseRecord tells them apart.
std::string FormatRecord(const CallRecord& seen) {
  std::ostringstream text;
  for (const CallKind kind : AllCallKinds())
    text << KindName(kind) << " " << seen.Count(kind) << "\n";
  text << "acted " << seen.acted << "\n";
  for (const auto& [error, count] : seen.replace_errors) {
    text << "replace_error " << error << " " << count << "\n";
  }
  return text.str();
}

// Lenient, unlike ParsePlan: unknown lines are skipped and an unreadable number counts as 0. The
// newline at the end of the text leaves an empty last line, which has one word and matches no
// branch.
CallRecord ParseRecord(std::string_view text) {
  CallRecord seen;
  for (const std::string_view line : Split(text, '\n')) {
    const std::vector<std::string_view> words = Split(line, ' ');
    if (words.size() == 2 && words[0] == "acted") {
      seen.acted = NumberIn<int>(words[1]).value_or(0);
    } else if (words.size() == 3 && words[0] == "replace_error") {
      // The line replace_error 1177 1 sets the count for code 1177 to 1.
      seen.replace_errors[NumberIn<unsigned>(words[1]).value_or(0)] =
          NumberIn<int>(words[2]).value_or(0);
    } else if (words.size() == 2) {
      if (const std::optional<CallKind> kind = KindNamed(words[0])) {
        seen.counts[static_cast<int>(*kind)] = NumberIn<int>(words[1]).value_or(0);
      }
    }
  }
  return seen;
}

// Calling it again drops the old plans and starts the numbering at 1 again. Calls yields a
// reference, so the assignments change the shared table itself.
void Install(std::vector<Plan> plans) {
  plans_in_force = std::move(plans);
  record = {};
  win32::Win32Calls& calls = Calls();
  calls.create_file = CreateFileCounted;
  calls.delete_file = DeleteFileCounted;
  calls.read_file = ReadFileCounted;
  calls.write_file = WriteFileCounted;
  calls.flush_file_buffers = FlushCounted;
  calls.close_handle = CloseCounted;
  calls.get_file_information_by_handle = FileInformationCounted;
  calls.set_file_pointer = SetFilePointerCounted;
  calls.find_first_file = FindFirstCounted;
  calls.find_next_file = FindNextCounted;
  calls.get_file_attributes = FileAttributesCounted;
  calls.set_current_directory = SetDirectoryCounted;
  calls.get_full_path_name = FullPathCounted;
  calls.replace_file = ReplaceFileCounted;
  calls.move_file_ex = MoveFileCounted;
  calls.multi_byte_to_wide_char = ToWideCounted;
  calls.wide_char_to_multi_byte = ToMultiByteCounted;
}

// A reference to the live record, which later calls keep changing; copy it to hold a fixed state.
const CallRecord& RecordSoFar() {
  return record;
}

}  // namespace addkvqs::win32_walk
