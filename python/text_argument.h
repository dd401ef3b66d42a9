// Text handed in from Python, as the bytes the engines read. The engines take UTF-8 bytes and
// handle invalid UTF-8 themselves, so bytes pass through untouched. A str is encoded to UTF-8;
// lone surrogates that stand for undecodable bytes (the "surrogateescape" error handler, as in
// os.fsdecode) turn back into those bytes, and any other lone surrogate becomes its three-byte
// form, which is invalid UTF-8 that the engines skip like any other. So every str is scanned,
// none raises. Anything else is a TypeError that names the function and the parameter.
//
// The view stays valid while the argument lives and needs no interpreter lock: a bytes object
// and an ASCII str (whose characters are already its UTF-8 bytes) are immutable and held by
// reference, a bytearray (which another thread could change) is copied.
#ifndef TOLMARK_PYTHON_TEXT_ARGUMENT_H_
#define TOLMARK_PYTHON_TEXT_ARGUMENT_H_

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace tolmark::python {

class TextArgument {
 public:
  // Throws pybind11::type_error for a value that is neither str, bytes nor bytearray.
  TextArgument(pybind11::handle value, const char* function, const char* parameter);

  std::string_view view() const { return view_; }

  // `bytes` (what an engine made of this argument) as the kind of object the argument was: a
  // str decoded the way it was encoded, so that text the engine left alone comes back as it
  // went in, lone surrogates included; bytes for bytes or a bytearray.
  pybind11::object same_kind(std::string_view bytes) const;

  // Whether same_kind() gives bytes (for bytes or a bytearray).
  bool gives_bytes() const { return kind_ == Kind::kBytes; }

 private:
  enum class Kind { kBytes, kStr, kStrWithSurrogates };

  Kind kind_ = Kind::kBytes;
  pybind11::object owner_;  // the bytes or str object the view points into, if any
  std::string copy_;        // a bytearray's contents
  std::string_view view_;
};

// Engine output (UTF-8) as a Python str. Bytes that are not UTF-8 come out as
// surrogateescape surrogates rather than an exception.
pybind11::str to_str(std::string_view utf8);

}  // namespace tolmark::python

#endif  // TOLMARK_PYTHON_TEXT_ARGUMENT_H_
