#include "app/host_lookup.h"

#include <exception>

#include "common/error_messages.h"
#include "common/path_rules.h"

namespace addkvqs {
namespace {

// Shown when the probe itself failed, before a name was chosen.
constexpr std::u16string_view kEitherHostExecutable = u"KVR64.EXE or KVR.EXE";

}  // namespace

std::u16string FindHostExecutable(Process& process) {
  std::u16string_view name = kEitherHostExecutable;
  try {
    name = process.IsWow64() ? kHost64Executable : kHost32Executable;
    return process.SearchExecutable(name);
  } catch (const Exception&) {
    throw CouldNotFind(name, std::current_exception());
  } catch (...) {
    // Only an error of the family is kept as the inner error.
    throw CouldNotFind(name, nullptr);
  }
}

std::u16string HostDirectory(const PathStyle& style, std::u16string_view host_path) {
  return std::u16string(DirectoryPart(style, host_path));
}

}  // namespace addkvqs
