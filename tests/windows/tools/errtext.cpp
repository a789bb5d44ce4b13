// errtext: prints the system's own message text for an error code, so that
// tests expect the texts of the system they run on rather than copies.
//
//   errtext CODE
//
// Writes the text in UTF-8 without a line end, with every trailing character
// up to U+0020 and every trailing full stop removed; nothing for a code
// without a text.
#include <cwchar>

#include "tool_support.h"

namespace {

std::wstring SystemText(DWORD code) {
  wchar_t* text = nullptr;
  // With the buffer allocated by the call, the buffer argument receives the
  // pointer to it.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (text == nullptr) return {};
  std::wstring message(text, length);
  LocalFree(text);
  return message;
}

std::wstring Trimmed(std::wstring text) {
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

}  // namespace

int main() {
  const std::vector<std::wstring> arguments = tool::Arguments();
  wchar_t* end = nullptr;
  const unsigned long code =
      arguments.size() == 1 ? std::wcstoul(arguments[0].c_str(), &end, 10) : 0;
  if (end == nullptr || *end != L'\0' || arguments[0].empty()) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    tool::Fail("errtext", "usage: errtext CODE");
  }
  const std::string text = tool::ToUtf8(Trimmed(SystemText(static_cast<DWORD>(code))));
  return tool::WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text) ? 0 : 1;
}
