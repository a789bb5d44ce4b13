// Micro-benchmarks of the text work of a run: decoding the history file's
// UTF-8, cutting the text into lines, joining the lines and encoding them for
// the save, the save's text of a loaded history with entries appended, and
// putting one console line together.
#include <benchmark/benchmark.h>

#include <string>

#include "app/console.h"
#include "bench/bench_inputs.h"
#include "common/utf.h"
#include "history/history_file.h"
#include "history/text/lines.h"
#include "platform/system_platform.h"
#include "tests/support/forwarding_std_streams.h"

namespace addkvqs::bench {
namespace {

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_DecodeUtf8Strict(benchmark::State& state) {
  const std::string bytes =
      EncodeUtf8(HistoryText(static_cast<std::size_t>(state.range(0))), LoneSurrogate::kReplace);
  for (auto _ : state) {
    std::optional<std::u16string> text = DecodeUtf8Strict(bytes);
    benchmark::DoNotOptimize(text);
  }
  SetBytes(state, bytes.size());
}
BENCHMARK(BM_DecodeUtf8Strict)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_CutLines(benchmark::State& state) {
  const std::u16string text = HistoryText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    CutText cut = CutLines(text);
    benchmark::DoNotOptimize(cut);
  }
  SetBytes(state, text.size() * sizeof(char16_t));
}
BENCHMARK(BM_CutLines)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_JoinLines(benchmark::State& state) {
  const std::vector<std::u16string> lines = HistoryLines(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::u16string text = JoinLines(lines);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JoinLines)->Arg(1000)->Arg(10000)->Arg(100000);

// The save's conversion of the whole text, which file names with stray
// bytes pass through unchanged.
void BM_EncodeUtf8(benchmark::State& state) {
  const std::u16string text = HistoryText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string bytes = EncodeUtf8(text, LoneSurrogate::kUnescape);
    benchmark::DoNotOptimize(bytes);
  }
  SetBytes(state, text.size() * sizeof(char16_t));
}
BENCHMARK(BM_EncodeUtf8)->Arg(1000)->Arg(10000)->Arg(100000);

// The save's text for a UTF-8 history file of N lines with N/2 entries
// appended, lossless check included, without the file's write.
void BM_SaveText(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  SystemPlatform system(0, nullptr);
  const Platform platform = system.Roles();
  std::u16string history_path;
  const std::unique_ptr<History> loaded =
      LoadedHistory(platform.files, platform.text, platform.errors, count, history_path);
  if (!loaded) {
    state.SkipWithError("no temporary file");
    return;
  }
  History& history = *loaded;
  for (std::size_t i = 0; i < count / 2; ++i) {
    history.AppendEntry(std::u16string(kTargetDirectory) + u"/" + FileName(count + i));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const EncodedHistory encoded = history.EncodeWithoutLoss(history_path);
    bytes = encoded.mark.size() + encoded.text.size();
    benchmark::DoNotOptimize(encoded);
  }
  SetBytes(state, bytes);
}
BENCHMARK(BM_SaveText)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One "Skipping: " line into the stream's buffer, without the write.
void BM_ConsoleLine(benchmark::State& state) {
  SystemPlatform system(0, nullptr);
  const Platform platform = system.Roles();
  testing::ForwardingStdStreams swallowed(platform.streams, testing::StreamUse::kSwallowed);
  Console console(swallowed, platform.text, platform.errors);
  const std::u16string name = FileName(12345);
  for (auto _ : state) {
    console.Output().Put(u"Skipping: ").Put(name).EndLine();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleLine);

}  // namespace
}  // namespace addkvqs::bench
