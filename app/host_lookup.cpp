#include "app/host_lookup.h"

#include <exception>
#include <string_view>

#include "common/error_messages.h"

namespace addkvqs {

std::u16string FindHostExecutable(Process& process) {
  // Shown when the probe itself failed, before a name was chosen.
  std::u16string_view name = u"KVR64.EXE or KVR.EXE";
  try {
    name = process.IsWow64() ? u"KVR64.EXE" : u"KVR.EXE";
    return process.SearchExecutable(name);
  } catch (const Exception&) {
    throw CouldNotFind(name, std::current_exception());
  } catch (...) {
    // Only an error of the family is kept as the inner error.
    throw CouldNotFind(name, nullptr);
  }
}

}  // namespace addkvqs
