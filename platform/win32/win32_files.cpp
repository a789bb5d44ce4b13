// Files: the history file opened for reading, the temporary file created
// for writing, and whether its name still holds it; and the replacement
// that keeps the backup: the system's own call, made only while the
// temporary name still holds the file written, and the history file moved
// back when the call failed after moving it aside.
#include <utility>

#include "common/error_messages.h"
#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/windows_api.h"

namespace addkvqs {
namespace {

using win32::Calls;
using win32::ThrowError;
using win32::ThrowLastError;
using win32::ToWide;

std::uint64_t Combined(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

class Win32File : public File {
 public:
  Win32File(HANDLE handle, bool flush_on_close)
      : handle_(handle), flush_on_close_(flush_on_close) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) Calls().close_handle(handle_);
  }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  FileStamp Stamp() override {
    BY_HANDLE_FILE_INFORMATION information;
    if (!Calls().get_file_information_by_handle(handle_, &information)) ThrowLastError();
    const FILETIME& written = information.ftLastWriteTime;
    return {Combined(information.nFileSizeHigh, information.nFileSizeLow),
            static_cast<std::int64_t>(Combined(written.dwHighDateTime, written.dwLowDateTime))};
  }

  // The end is found by moving there; the position is put back afterwards.
  std::uint64_t SizeFromPosition() override {
    const std::uint64_t position = MovePointer(0, FILE_CURRENT);
    const std::uint64_t end = MovePointer(0, FILE_END);
    MovePointer(position, FILE_BEGIN);
    return end > position ? end - position : 0;
  }

  std::size_t Read(char* into, std::size_t count) override {
    const DWORD ask = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
    DWORD got = 0;
    if (!Calls().read_file(handle_, into, ask, &got, nullptr)) ThrowLastError();
    return got;
  }

  std::size_t Write(const char* from, std::size_t count) override {
    const DWORD ask = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!Calls().write_file(handle_, from, ask, &written, nullptr)) ThrowLastError();
    return written;
  }

  // A file that was written is on disk before it is closed, so that it can
  // take the place of the history file without a crash leaving it empty.
  void Close() override {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    if (flush_on_close_ && !Calls().flush_file_buffers(handle)) {
      const DWORD error = GetLastError();
      Calls().close_handle(handle);
      ThrowError(error);
    }
    if (!Calls().close_handle(handle)) ThrowLastError();
  }

 private:
  // Both halves of the distance and of the answer are used; a low half of
  // all ones is a failure only when the last error says so.
  std::uint64_t MovePointer(std::uint64_t distance, DWORD method) {
    LONG high = static_cast<LONG>(distance >> 32);
    SetLastError(0);
    const DWORD low =
        Calls().set_file_pointer(handle_, static_cast<LONG>(distance & 0xFFFFFFFF), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) ThrowLastError();
    return Combined(static_cast<DWORD>(high), low);
  }

  HANDLE handle_;
  bool flush_on_close_;
};

// Removes what an earlier run left at `name`: that name only, so that the
// other names of a file with several keep their bytes. A name that is not
// there is no failure; one that cannot be removed (read-only, open without
// delete sharing, a folder) fails the create.
void RemoveLeftover(const std::wstring& name) {
  if (Calls().delete_file(name.c_str())) return;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) ThrowError(error);
}

WrittenFile IdentityOf(std::u16string_view path, HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!Calls().get_file_information_by_handle(handle, &information)) ThrowLastError();
  return {std::u16string(path), information.dwVolumeSerialNumber,
          Combined(information.nFileIndexHigh, information.nFileIndexLow)};
}

}  // namespace

std::unique_ptr<File> SystemFileSystem::OpenExisting(std::u16string_view path) {
  // Others may read the file while it is open, but not write it.
  const HANDLE handle = Calls().create_file(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  return std::make_unique<Win32File>(handle, false);
}

std::unique_ptr<File> SystemFileSystem::CreateAlways(std::u16string_view path) {
  // The file will take the place of the history. It is a new file, never
  // one opened and emptied, which could have another name elsewhere; a name
  // that appears between the removal and the create makes the create fail.
  written_.reset();
  const std::wstring name = ToWide(path);
  const auto create_new = [&] {
    return Calls().create_file(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  // A leftover is removed only where the create meets one: asking for a
  // name that is not there can cost a search of the whole folder (Wine
  // looks for it in every letter case), so the usual run asks once.
  HANDLE handle = create_new();
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
    RemoveLeftover(name);
    handle = create_new();
  }
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  auto file = std::make_unique<Win32File>(handle, true);
  written_ = IdentityOf(path, handle);
  return file;
}

// Nor a reparse point, nor a file with a second name.
bool SystemFileSystem::StillNamesWrittenFile(std::u16string_view name) {
  if (!written_ || written_->name != name) return false;
  // The name itself is opened, a reparse point there not followed and a
  // folder opened too, so that either is told apart; others keep every
  // access they have.
  const win32::ScopedHandle file(Calls().create_file(
      ToWide(name).c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.IsValid()) {
    const DWORD error = GetLastError();
    // Nothing at the name, or no folder for it: it names no file.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    ThrowError(error);
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!Calls().get_file_information_by_handle(file.Get(), &information)) ThrowLastError();
  // A second name, anywhere on the volume, would become one of the history.
  const DWORD not_plain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  return (information.dwFileAttributes & not_plain) == 0 &&
         information.dwVolumeSerialNumber == written_->volume &&
         Combined(information.nFileIndexHigh, information.nFileIndexLow) == written_->index &&
         information.nNumberOfLinks == 1;
}

// The system has no files without a name: always ERROR_NOT_SUPPORTED.
std::unique_ptr<UnnamedFile> SystemFileSystem::CreateUnnamed(std::u16string_view /*path*/) {
  ThrowError(ERROR_NOT_SUPPORTED);
}

void SystemFileSystem::ReplaceWithBackup(std::u16string_view replaced,
                                         std::u16string_view replacement,
                                         std::u16string_view backup, const LastLook& last_look) {
  const std::wstring replaced_name = ToWide(replaced);
  const std::wstring replacement_name = ToWide(replacement);
  const std::wstring backup_name = ToWide(backup);
  // The system makes the backup and puts the new file in place in one
  // call, so the last look comes right before it, and the look at the
  // temporary name right after: what takes the history's place must be the
  // file that was written, under no other name.
  last_look();
  if (!StillNamesWrittenFile(replacement)) {
    throw ReplacementFileChanged(FullPathForMessage(*this, replacement));
  }
  // Attributes and access rights that cannot be carried over to the new
  // file do not fail the replacement.
  if (Calls().replace_file(replaced_name.c_str(), replacement_name.c_str(), backup_name.c_str(),
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    written_.reset();
    return;
  }
  const DWORD error = GetLastError();
  // With a backup name, ReplaceFileW first moves the replaced file to the
  // backup name and then the replacement to the replaced name. Of its own
  // codes only 1177 comes after the first move: the replaced file is under
  // the backup name and the replaced name is empty. After 1175 and 1176 (the
  // latter always, since a backup name is given) both files keep their names,
  // so nothing needs to be put back.
  //
  // The backup goes back to the history path, written through, and never in
  // place of a file that another program made there meanwhile. The error
  // reported is the replacement's either way; when the history could not be
  // moved back, its message also says where it is.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
      !Calls().move_file_ex(backup_name.c_str(), replaced_name.c_str(), MOVEFILE_WRITE_THROUGH)) {
    throw HistoryLeftAsBackup(error, win32::SystemErrorText(error), backup);
  }
  ThrowError(error);
}

}  // namespace addkvqs
