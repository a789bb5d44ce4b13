// A platform that hands every call to another one, except that it can take
// the two standard streams for itself; tests and benchmarks run the tool's
// code on the system's platform through it, and derive from it to change a
// few more calls.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace addkvqs::testing {

// What becomes of standard output and standard error.
enum class StreamUse {
  kForwarded,  // the inner platform's streams
  kKept,       // files whose bytes are kept, for a test to compare
  kSwallowed,  // files that take everything and keep nothing, so that a
               // benchmark measures the code and not the terminal
};

class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner, StreamUse streams = StreamUse::kForwarded)
      : inner_(inner), streams_(streams) {}

  // The bytes written to a stream while it was kept.
  const std::string& Kept(StdStream stream) const { return kept_[Index(stream)]; }

  const PathStyle& Style() const override { return inner_.Style(); }
  CommandLineArguments Arguments() override { return inner_.Arguments(); }
  std::u16string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  void ChangeDirectory(std::u16string_view path) override { inner_.ChangeDirectory(path); }
  void ExpandFullPathInto(std::u16string_view path, FullPath& full) override {
    inner_.ExpandFullPathInto(path, full);
  }
  bool DirectoryExists(std::u16string_view path) override { return inner_.DirectoryExists(path); }
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override {
    return inner_.FindFiles(pattern);
  }
  void LowerCase(std::u16string& text) override { inner_.LowerCase(text); }
  std::unique_ptr<File> OpenExisting(std::u16string_view path) override {
    return inner_.OpenExisting(path);
  }
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override {
    return inner_.CreateAlways(path);
  }
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override {
    return inner_.CreateUnnamed(path);
  }
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override {
    inner_.ReplaceWithBackup(replaced, replacement, backup, last_look);
  }
  std::uint32_t AnsiCodePage() override { return inner_.AnsiCodePage(); }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override {
    return inner_.OpenCodePage(code_page);
  }
  // A kept or swallowed stream is a file: the console buffers it as it
  // does when redirected. Its text takes the code page the inner platform
  // gives that stream.
  StreamInfo DescribeStream(StdStream stream) override {
    StreamInfo info = inner_.DescribeStream(stream);
    if (streams_ != StreamUse::kForwarded) info.kind = StreamKind::kOther;
    return info;
  }
  bool CanWriteStreamsFromAnotherThread() override {
    return streams_ == StreamUse::kForwarded && inner_.CanWriteStreamsFromAnotherThread();
  }
  void WriteStream(StdStream stream, std::string_view bytes) override {
    if (streams_ == StreamUse::kForwarded) inner_.WriteStream(stream, bytes);
    if (streams_ == StreamUse::kKept) kept_[Index(stream)] += bytes;
  }
  FailureKind Classify(ErrorCode code) const override { return inner_.Classify(code); }
  bool IsWow64() override { return inner_.IsWow64(); }
  std::u16string SearchExecutable(std::u16string_view name) override {
    return inner_.SearchExecutable(name);
  }
  std::u16string ErrorText(ErrorCode code) override { return inner_.ErrorText(code); }

 protected:
  Platform& inner_;

 private:
  static int Index(StdStream stream) { return stream == StdStream::kOutput ? 0 : 1; }

  StreamUse streams_;
  std::string kept_[2];
};

}  // namespace addkvqs::testing
