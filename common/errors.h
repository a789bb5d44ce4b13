// The error family. Every failure of a run is raised as one of these objects
// and unwinds to the entry, which prints its class name and message. Nothing
// in the tool returns error codes upward.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace addkvqs {

// A system error code: a Windows error code on Windows, an errno value on
// POSIX.
using ErrorCode = std::uint32_t;

class Exception {
 public:
  explicit Exception(std::u16string message, std::exception_ptr inner = nullptr)
      : message_(std::move(message)), inner_(std::move(inner)) {}
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  // The class's own short name, as printed on the error line.
  virtual std::u16string_view ClassName() const { return u"Exception"; }

  const std::u16string& Message() const { return message_; }
  // The error this one replaced, with its own class, or null. It lives as
  // long as this one and is never printed.
  const std::exception_ptr& Inner() const { return inner_; }

 private:
  std::u16string message_;
  std::exception_ptr inner_;
};

#define ADDKVQS_U16_LITERAL(text) u##text
// Declares a class of the family with its short name.
#define ADDKVQS_ERROR_CLASS(Name, Base)                                                   \
  class Name : public Base {                                                              \
   public:                                                                                \
    using Base::Base;                                                                     \
    std::u16string_view ClassName() const override { return ADDKVQS_U16_LITERAL(#Name); } \
  }

// An error that carries a system or I/O error code besides its message.
class ECodedError : public Exception {
 public:
  ECodedError(ErrorCode code, std::u16string message)
      : Exception(std::move(message)), code_(code) {}
  ErrorCode Code() const { return code_; }

 private:
  ErrorCode code_;
};

// A failed system call; carries the system error code.
ADDKVQS_ERROR_CLASS(EOSError, ECodedError);
// A console line that could not be written; carries the I/O error code.
ADDKVQS_ERROR_CLASS(EInOutError, ECodedError);

ADDKVQS_ERROR_CLASS(EArgumentException, Exception);
ADDKVQS_ERROR_CLASS(ENotSupportedException, Exception);
ADDKVQS_ERROR_CLASS(EPathTooLongException, Exception);
ADDKVQS_ERROR_CLASS(EDirectoryNotFoundException, Exception);
ADDKVQS_ERROR_CLASS(EEncodingError, Exception);
ADDKVQS_ERROR_CLASS(EStreamError, Exception);
ADDKVQS_ERROR_CLASS(EFOpenError, EStreamError);
ADDKVQS_ERROR_CLASS(EFCreateError, EStreamError);
ADDKVQS_ERROR_CLASS(EReadError, EStreamError);
ADDKVQS_ERROR_CLASS(EWriteError, EStreamError);
// The history file changed on disk between the load and the replacement.
ADDKVQS_ERROR_CLASS(EFileChangedError, EStreamError);

#undef ADDKVQS_ERROR_CLASS
#undef ADDKVQS_U16_LITERAL

}  // namespace addkvqs
