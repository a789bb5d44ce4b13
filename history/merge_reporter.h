// What the merge procedure tells about each kvq file while it works. The
// front end turns it into console lines; the merge knows no console.
#pragma once

#include <string_view>

namespace addkvqs {

class MergeReporter {
 public:
  virtual ~MergeReporter() = default;

  // A file that a history entry names already, right after it was counted.
  // What the report raises stops the scan there.
  virtual void FileSkipped(std::u16string_view file_name) = 0;
  // A file whose entry was appended, right after it was counted.
  virtual void FileAdded(std::u16string_view file_name) = 0;
  // Returns once every report so far is out, raising what one of them
  // raised: the merge waits before it names a file or reports what the
  // save raised.
  virtual void WaitForReports() {}
};

}  // namespace addkvqs
