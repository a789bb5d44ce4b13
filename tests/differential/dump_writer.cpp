/*
 * Formats results as tab-separated lines of section, input and result, collected in a buffer that
 * goes to standard output once it holds 1 MiB. Line leaves a shorter rest in the buffer, so a run
 * ends with Flush.
 */
#include "tests/differential/dump_writer.h"

namespace addkvqs::differential {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::size_t kFlushSize = 1 << 20;

void AppendHex(std::string& out, unsigned value, int digits) {
  // Highest digit first, leading zeros kept: 0x41 with 4 digits starts at shift 12 and gives 0041.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string HexOfBytes(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char b : bytes) AppendHex(hex, static_cast<unsigned char>(b), 2);
  return hex;
}

std::string HexOfUnits(std::u16string_view units) {
  std::string hex;
  hex.reserve(units.size() * 4);
  for (char16_t u : units) AppendHex(hex, u, 4);
  return hex;
}

std::string ResultOfText(const std::optional<std::u16string>& text) {
  if (!text) return std::string(kRejected);
  // Empty text would give no hex digits at all, so it gets a marker of its own.
  if (text->empty()) return std::string(kEmpty);
  return HexOfUnits(*text);
}

std::string ResultOfBytes(std::string_view bytes) {
  if (bytes.empty()) return std::string(kEmpty);
  return HexOfBytes(bytes);
}

void DumpWriter::Line(std::string_view section, std::string_view input, std::string_view result) {
  buffer_.append(section).append(1, '\t').append(input).append(1, '\t').append(result);
  buffer_ += '\n';
  if (buffer_.size() >= kFlushSize) Flush();
}

void DumpWriter::Flush() {
  streams_.WriteStream(StdStream::kOutput, buffer_);
  buffer_.clear();
}

}  // namespace addkvqs::differential
