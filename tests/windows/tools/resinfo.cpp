// resinfo: reads back the resources of a Windows program the way the system
// reads them, so that tests compare what a user's system would show.
//
//   resinfo version PROGRAM     the version information, one field a line:
//                               "FILEVERSION a.b.c.d", "PRODUCTVERSION
//                               a.b.c.d", "Translation LLLLCCCC", then
//                               "NAME=VALUE" for each usual string present
//   resinfo manifests PROGRAM   "ID LANGUAGE" for each manifest resource
//   resinfo manifest PROGRAM    the bytes of manifest resource 1, unchanged
//
// Text is UTF-8 with LF line ends. Exits 127 when something failed.
#include <cstdio>
#include <string>

#include "tool_support.h"

namespace {

constexpr const char* kName = "resinfo";

// RT_MANIFEST, in its wide form whatever UNICODE says.
const LPCWSTR kManifestType = MAKEINTRESOURCEW(24);

// The strings a version block usually holds, so that an unexpected one shows
// as well as a missing one.
constexpr const wchar_t* kStringNames[] = {
    L"Comments",     L"CompanyName",    L"FileDescription", L"FileVersion",
    L"InternalName", L"LegalCopyright", L"LegalTrademarks", L"OriginalFilename",
    L"PrivateBuild", L"ProductName",    L"ProductVersion",  L"SpecialBuild"};

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string FourFields(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// The value at `path` in the version block, or nullptr with size 0.
const void* Query(const std::string& block, const std::wstring& path, UINT& size) {
  void* value = nullptr;
  size = 0;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &size)) return nullptr;
  return value;
}

std::string VersionReport(const std::wstring& program) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  if (size == 0) tool::Fail(kName, "no version information in " + tool::ToUtf8(program));
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(program.c_str(), 0, size, block.data())) {
    tool::Fail(kName, "cannot read the version information");
  }
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(block, L"\\", length));
  if (fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    tool::Fail(kName, "no fixed version fields");
  }
  std::string report = "FILEVERSION " + FourFields(fixed->dwFileVersionMS, fixed->dwFileVersionLS) +
                       "\nPRODUCTVERSION " +
                       FourFields(fixed->dwProductVersionMS, fixed->dwProductVersionLS) + "\n";
  // The strings are looked up under the first translation the block names.
  const auto* translation =
      static_cast<const WORD*>(Query(block, L"\\VarFileInfo\\Translation", length));
  if (translation == nullptr || length < 2 * sizeof(WORD)) tool::Fail(kName, "no translation");
  const std::string table = Hex(translation[0], 4) + Hex(translation[1], 4);
  report += "Translation " + table + "\n";
  for (const wchar_t* name : kStringNames) {
    const std::wstring path = L"\\StringFileInfo\\" + tool::FromUtf8(table) + L"\\" + name;
    const auto* text = static_cast<const wchar_t*>(Query(block, path, length));
    if (text == nullptr) continue;
    // The length counts characters and may include the terminator.
    std::wstring value(text, length);
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    report += tool::ToUtf8(name) + "=" + tool::ToUtf8(value) + "\n";
  }
  return report;
}

// The program's resources, without running anything of it.
HMODULE LoadAsData(const std::wstring& program) {
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) tool::Fail(kName, "cannot load " + tool::ToUtf8(program));
  return module;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR name, WORD language, LONG_PTR report) {
  const std::string id =
      IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : tool::ToUtf8(name);
  *reinterpret_cast<std::string*>(report) += id + " " + std::to_string(language) + "\n";
  return TRUE;
}

BOOL CALLBACK AddLanguages(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR report) {
  EnumResourceLanguagesW(module, type, name, AddLanguage, report);
  return TRUE;
}

std::string ManifestList(const std::wstring& program) {
  const HMODULE module = LoadAsData(program);
  std::string report;
  // Fails with ERROR_RESOURCE_TYPE_NOT_FOUND when there is none: an empty list.
  EnumResourceNamesW(module, kManifestType, AddLanguages, reinterpret_cast<LONG_PTR>(&report));
  FreeLibrary(module);
  return report;
}

std::string Manifest(const std::wstring& program) {
  const HMODULE module = LoadAsData(program);
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), kManifestType);
  if (found == nullptr) tool::Fail(kName, "no manifest resource 1");
  const HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
  if (bytes == nullptr) tool::Fail(kName, "cannot load manifest resource 1");
  std::string manifest(static_cast<const char*>(bytes), SizeofResource(module, found));
  FreeLibrary(module);
  return manifest;
}

}  // namespace

int main() {
  const std::vector<std::wstring> arguments = tool::Arguments();
  if (arguments.size() != 2) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    tool::Fail(kName, "usage: resinfo version|manifests|manifest PROGRAM");
  }
  const std::wstring& what = arguments[0];
  const std::wstring& program = arguments[1];
  std::string report;
  if (what == L"version") {
    report = VersionReport(program);
  } else if (what == L"manifests") {
    report = ManifestList(program);
  } else if (what == L"manifest") {
    report = Manifest(program);
  } else {
    SetLastError(ERROR_BAD_ARGUMENTS);
    tool::Fail(kName, "unknown request " + tool::ToUtf8(what));
  }
  return tool::WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), report) ? 0 : 1;
}
