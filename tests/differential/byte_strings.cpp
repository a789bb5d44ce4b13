/*
 * Builds the byte strings on which the UTF-8 decoders are compared: a full grid around the edges
 * of four-byte forms, and two random families. The random ones draw from a Generator seeded by the
 * caller, so the same count and seed give the same strings in the same order. Adding, dropping or
 * moving a draw changes the strings that follow it.
 */
#include "tests/differential/byte_strings.h"

namespace addkvqs::differential {
namespace {

// Continuation bytes and their neighbours on both sides.
constexpr unsigned char kEdgeBytes[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};

char AsChar(std::uint32_t byte) {
  return static_cast<char>(static_cast<unsigned char>(byte));
}

// A continuation byte most of the time, any byte otherwise.
char MostlyContinuation(Generator& generator) {
  if (generator.Below(8) == 0) return AsChar(generator.Below(256));
  return AsChar(0x80 + generator.Below(0x40));
}

// The UTF-8 form of a random scalar value of the given length, well-formed
// or, for the edges, nearly so (overlong forms and surrogates included).
void AppendSequence(std::string& out, Generator& generator, int length) {
  // Indexed by the length itself, which must be 2 to 4; the first two slots only fill the places
  // of 0 and 1. Length 2 gives leads 0xC0 to 0xDF, length 4 gives 0xF0 to 0xF7.
  static constexpr std::uint32_t kLeadBase[] = {0, 0, 0xC0, 0xE0, 0xF0};
  static constexpr std::uint32_t kLeadSpan[] = {0, 0, 0x20, 0x10, 0x08};
  out += AsChar(kLeadBase[length] + generator.Below(kLeadSpan[length]));
  for (int i = 1; i < length; ++i) out += AsChar(0x80 + generator.Below(0x40));
}

}  // namespace

std::uint64_t Generator::Next() {
  // Unsigned arithmetic wraps by definition, so the sequence does not depend on the compiler.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::vector<std::string> FourByteGrid() {
  std::vector<std::string> strings;
  // 8 leads, 256 second bytes and 10 by 10 edge bytes make 204,800 strings.
  for (std::uint32_t lead = 0xF0; lead <= 0xF7; ++lead) {
    for (std::uint32_t second = 0; second <= 0xFF; ++second) {
      for (unsigned char third : kEdgeBytes) {
        for (unsigned char fourth : kEdgeBytes) {
          strings.push_back({AsChar(lead), AsChar(second), AsChar(third), AsChar(fourth)});
        }
      }
    }
  }
  return strings;
}

std::vector<std::string> RandomFourByte(std::size_t count, std::uint64_t seed) {
  Generator generator(seed);
  std::vector<std::string> strings;
  strings.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Leads run from 0xF0 to 0xF4; 0xF4 is the last one that valid UTF-8 uses.
    std::string s(1, AsChar(0xF0 + generator.Below(5)));
    for (int j = 1; j < 4; ++j) s += MostlyContinuation(generator);
    strings.push_back(std::move(s));
  }
  return strings;
}

std::vector<std::string> RandomMixed(std::size_t count, std::uint64_t seed) {
  Generator generator(seed);
  std::vector<std::string> strings;
  strings.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string s;
    const std::uint32_t wanted = 1 + generator.Below(24);
    // The wanted size is a minimum: at 23 of 24 bytes, a four-byte sequence still goes in whole
    // and gives 27.
    while (s.size() < wanted) {
      switch (generator.Below(8)) {
        case 0:
        case 1:
          s += AsChar(0x20 + generator.Below(0x5F));
          break;
        case 2:
          s += AsChar(0x80 + generator.Below(0x40));
          break;
        case 3:
          s += AsChar(0xC0 + generator.Below(0x40));
          break;
        case 4:
          s += AsChar(generator.Below(256));
          break;
        default:
          AppendSequence(s, generator, 2 + static_cast<int>(generator.Below(3)));
          break;
      }
    }
    strings.push_back(std::move(s));
  }
  return strings;
}

}  // namespace addkvqs::differential
