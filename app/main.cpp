// The program's main routine: runs the tool on the system's platform and
// turns a failure that escaped the run into exit status 1.
#include <exception>
#include <string_view>

#include "app/console.h"
#include "app/entry.h"
#include "platform/system_platform.h"

namespace {

// A failure outside the error family, or one while the error line itself
// was written. The report goes straight to the handle.
void ReportEscapedFailure(addkvqs::StdStreams& streams, std::string_view what) noexcept {
  try {
    std::string report = "addkvqs: unexpected failure: ";
    report += what;
    report += "\r\n";
    streams.WriteStream(addkvqs::StdStream::kError, report);
  } catch (...) {
    // Nothing is left to report it on.
  }
}

}  // namespace

int main(int argc, char** argv) {
  addkvqs::SystemPlatform system(argc, argv);
  const addkvqs::Platform platform = system.Roles();
  addkvqs::Console console(platform.streams, platform.text, platform.errors);
  int status = 1;
  std::string what;
  try {
    status = addkvqs::RunAddKvqs(platform, console);
  } catch (const addkvqs::Exception&) {
    what = "the error line could not be written";
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
    what = "unknown exception";
  }
  console.FlushAtExit();
  if (status != 0) ReportEscapedFailure(platform.streams, what);
  return status;
}
