// Micro-benchmarks of the path work of a run: the full-path expansion of an
// entry path, lower-casing, path joining, the already-listed filter as a
// whole (indexing the history once, then one look-up per file) and its
// look-ups alone, with and without the scan's look-ahead.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/run_report.h"
#include "bench/bench_inputs.h"
#include "common/path_rules.h"
#include "history/already_listed.h"
#include "history/history_file.h"
#include "history/run_context.h"
#include "history/scan.h"
#include "platform/system_platform.h"
#include "tests/support/forwarding_std_streams.h"

namespace addkvqs::bench {
namespace {

const Platform& SystemRoles() {
  static SystemPlatform system(0, nullptr);
  static const Platform roles = system.Roles();
  return roles;
}

struct LabelledPath {
  const char* label;
  std::u16string path;
};

// Entry paths as a history holds them: mostly written by the tool itself,
// some relative or with dots and doubled separators.
const std::vector<LabelledPath>& EntryPaths() {
  static const std::vector<LabelledPath> paths = {
      {"absolute", std::u16string(kTargetDirectory) + u"/" + FileName(12345)},
      {"relative", FileName(12345)},
      {"dots", u"./sub/../" + FileName(12345)},
      {"separators and blanks",
       std::u16string(kTargetDirectory) + u"//old/../" + FileName(12345) + u"  "},
  };
  return paths;
}

void BM_ExpandFullPath(benchmark::State& state) {
  const LabelledPath& entry = EntryPaths()[static_cast<std::size_t>(state.range(0))];
  FileSystem& files = SystemRoles().files;
  for (auto _ : state) {
    FullPath full = ExpandFullPath(files, entry.path);
    benchmark::DoNotOptimize(full);
  }
  state.SetLabel(entry.label);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExpandFullPath)->DenseRange(0, 3);

const std::vector<LabelledPath>& PathsToLowerCase() {
  static const std::vector<LabelledPath> paths = {
      {"ASCII", u"/SRV/KVR/Data/Measurements/F12345_MEASUREMENT.KVQ"},
      {"Latin", u"/SRV/KVR/Données/Mesures/F12345É_ÉTÉ_ÜBER_ÄRGER.KVQ"},
      {"Greek and CJK", u"/SRV/KVR/ΜΕΤΡΉΣΕΙΣ/測定データ/F12345_ΑΡΧΕΊΟ.KVQ"},
  };
  return paths;
}

// With the copy that the filter makes of every path it lower-cases.
void BM_LowerCase(benchmark::State& state) {
  const LabelledPath& source = PathsToLowerCase()[static_cast<std::size_t>(state.range(0))];
  TextServices& text_services = SystemRoles().text;
  for (auto _ : state) {
    std::u16string text = source.path;
    text_services.LowerCase(text);
    benchmark::DoNotOptimize(text);
  }
  state.SetLabel(source.label);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LowerCase)->DenseRange(0, 2);

void BM_JoinPath(benchmark::State& state) {
  const JoinCheck check = state.range(0) == 0 ? JoinCheck::kPlain : JoinCheck::kValidating;
  const std::u16string name = FileName(12345);
  const PathStyle& style = SystemRoles().files.Style();
  for (auto _ : state) {
    std::u16string joined = JoinPath(style, kTargetDirectory, name, check);
    benchmark::DoNotOptimize(joined);
  }
  state.SetLabel(check == JoinCheck::kPlain ? "plain" : "validating");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JoinPath)->DenseRange(0, 1);

// A loaded history of N lines that lists half of N files, and what the
// filter reports to, with the "Skipping: " lines put together but not
// written anywhere.
struct FilterCase {
  explicit FilterCase(std::size_t count)
      : history(LoadedHistory(system.files, system.text, system.errors, count, history_path)) {
    for (std::size_t i = 0; i < count; ++i) entries.push_back({FileName(i), false});
  }

  const Platform& system = SystemRoles();
  testing::ForwardingStdStreams swallowed{system.streams, testing::StreamUse::kSwallowed};
  Console console{swallowed, system.text, system.errors};
  ConsoleMergeReporter reporter{console};
  RunCounters counters;
  RunContext run{system.files, system.text, system.errors, reporter, counters};
  std::u16string history_path;
  const std::unique_ptr<History> history;
  std::vector<DirectoryEntry> entries;
};

// N files against a history of N lines that lists half of them.
void BM_AlreadyListedFilter(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  FilterCase c(count);
  if (!c.history) {
    state.SkipWithError("no temporary file");
    return;
  }

  for (auto _ : state) {
    AlreadyListedFilter filter(c.run, c.history->Loaded());
    for (const DirectoryEntry& entry : c.entries) {
      benchmark::DoNotOptimize(filter(kTargetDirectory, entry));
    }
  }
  if (c.counters.SkippedCount == 0) state.SkipWithError("no file was found listed");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_AlreadyListedFilter)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The look-ups of N files in an index made already of a loaded history of
// N lines that lists half of them; range(1) tells each file to the filter
// kScanLookAhead files before it is asked about, as the scan does.
void BM_AlreadyListedLookUp(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const bool look_ahead = state.range(1) != 0;
  FilterCase c(count);
  if (!c.history) {
    state.SkipWithError("no temporary file");
    return;
  }
  AlreadyListedFilter filter(c.run, c.history->Loaded());
  filter(kTargetDirectory, c.entries.front());  // makes the index

  for (auto _ : state) {
    for (std::size_t i = 0; look_ahead && i < kScanLookAhead; ++i) {
      filter.LookAhead(kTargetDirectory, c.entries[i], i % kScanLookAhead);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t slot = look_ahead ? i % kScanLookAhead : AlreadyListedFilter::kNotReadAhead;
      benchmark::DoNotOptimize(filter(kTargetDirectory, c.entries[i], slot));
      if (look_ahead && i + kScanLookAhead < count) {
        filter.LookAhead(kTargetDirectory, c.entries[i + kScanLookAhead],
                         (i + kScanLookAhead) % kScanLookAhead);
      }
    }
  }
  state.SetLabel(look_ahead ? "look-ahead" : "one by one");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_AlreadyListedLookUp)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace addkvqs::bench
