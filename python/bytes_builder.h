// A bytes object filled in place while the interpreter lock is released, for results that are
// as large as their input (a redacted text). Building the result in a buffer of our own and
// copying it into a bytes object would write every byte twice, into two fresh allocations; for
// inputs of tens of MiB those first touches of fresh memory cost more than the scan itself. So
// the bytes object is allocated once, with room for the input and some growth, written
// directly, and cut to its size at the end (realloc, which for large blocks moves no bytes).
//
// append() may run without the lock: the object is not yet shared with any other thread. Only
// a growth past the room given at construction takes the lock, to resize the object.
#ifndef TOLMARK_PYTHON_BYTES_BUILDER_H_
#define TOLMARK_PYTHON_BYTES_BUILDER_H_

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string_view>

namespace tolmark::python {

class BytesBuilder {
 public:
  // Room for `expected` bytes and a margin. Needs the interpreter lock; MemoryError on failure.
  explicit BytesBuilder(std::size_t expected);
  ~BytesBuilder();
  BytesBuilder(const BytesBuilder&) = delete;
  BytesBuilder& operator=(const BytesBuilder&) = delete;

  // Asks the kernel to back the expected bytes with memory now, in one call, rather than one
  // page fault at a time as they are first written (several times cheaper for large results).
  // A hint: without support for it nothing happens. Called without the interpreter lock.
  void prefault();

  // Adds `bytes` at the end. Called without the interpreter lock; false when the object could
  // not grow (nothing is added then, and every later append fails too).
  bool append(std::string_view bytes);

  std::string_view view() const;

  // The bytes written so far as a bytes object; the builder is empty afterwards. Needs the
  // interpreter lock; MemoryError if an append failed.
  pybind11::bytes take();

 private:
  PyObject* bytes_ = nullptr;  // capacity_ bytes long until take()
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t expected_ = 0;
  bool failed_ = false;
};

}  // namespace tolmark::python

#endif  // TOLMARK_PYTHON_BYTES_BUILDER_H_
