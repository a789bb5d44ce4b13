// How a system writes paths: plain values that the platform layer gives and
// the path rules of the core read.
#pragma once

namespace addkvqs {

// The string rules of the tool are the same everywhere; only the separators
// they look for differ.
struct PathStyle {
  // The separator that joining inserts.
  char16_t separator;
  // Windows form: `\`, `/` and `:` end a first part, a second part that
  // starts at a root, a drive or an extended-length prefix stands alone, and
  // `\` and `:` bound the file-name part. Otherwise only `/` means anything.
  bool windows_form;
};

inline constexpr PathStyle kWindowsPathStyle{u'\\', true};
inline constexpr PathStyle kPosixPathStyle{u'/', false};

}  // namespace addkvqs
