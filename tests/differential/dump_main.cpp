// differential_dump [lower|utf8|codepages]...
//
// Prints the results of the platform's lower-casing and code page
// conversions for generated inputs (all sections when none is named), in
// the format of dump_writer.h, on standard output. Exit status 2 on a
// wrong argument.
#include <exception>
#include <string_view>

#include "platform/system_platform.h"
#include "tests/differential/dump_writer.h"
#include "tests/differential/sections.h"

namespace {

using addkvqs::TextServices;
using addkvqs::differential::DumpWriter;

struct Section {
  std::string_view name;
  void (*dump)(TextServices&, DumpWriter&);
};

constexpr Section kSections[] = {
    {"lower", addkvqs::differential::DumpLowerCase},
    {"utf8", addkvqs::differential::DumpStrictUtf8},
    {"codepages", addkvqs::differential::DumpCodePages},
};

const Section* FindSection(std::string_view name) {
  for (const Section& section : kSections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Only main's own split of the arguments is used, on either system.
  addkvqs::SystemPlatform system(argc, argv);
  const addkvqs::Platform platform = system.Roles();
  DumpWriter out(platform.streams);
  try {
    if (argc == 1) {
      for (const Section& section : kSections) section.dump(platform.text, out);
    }
    for (int i = 1; i < argc; ++i) {
      const Section* section = FindSection(argv[i]);
      if (section == nullptr) {
        platform.streams.WriteStream(addkvqs::StdStream::kError,
                                     "differential_dump: unknown section\n");
        return 2;
      }
      section->dump(platform.text, out);
    }
    out.Flush();
  } catch (const std::exception&) {
    platform.streams.WriteStream(addkvqs::StdStream::kError, "differential_dump: write failed\n");
    return 1;
  }
  return 0;
}
