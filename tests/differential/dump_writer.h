// The dump format shared by both builds of the dumper: one line per input,
// "section TAB input TAB result LF", inputs and results in upper-case hex
// (bytes as two digits, UTF-16 code units as four). The two dumps are
// compared line by line, so both builds must write the same inputs in the
// same order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/std_streams.h"

namespace addkvqs::differential {

// Result of a call that refused its input.
inline constexpr std::string_view kRejected = "!";
// Result of a call that produced nothing.
inline constexpr std::string_view kEmpty = "-";

std::string HexOfBytes(std::string_view bytes);
std::string HexOfUnits(std::u16string_view units);
std::string ResultOfText(const std::optional<std::u16string>& text);
std::string ResultOfBytes(std::string_view bytes);

// Collects lines and hands them to the system's standard output in large
// pieces; the system's own stream write keeps the bytes as they are.
class DumpWriter {
 public:
  explicit DumpWriter(StdStreams& streams) : streams_(streams) {}
  void Line(std::string_view section, std::string_view input, std::string_view result);
  void Flush();

 private:
  StdStreams& streams_;
  std::string buffer_;
};

}  // namespace addkvqs::differential
