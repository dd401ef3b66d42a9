// See bytes_builder.h.
#include "bytes_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace py = pybind11;

namespace tolmark::python {
namespace {

// Untouched room costs only address space, so the first guess is generous: redaction styles
// that lengthen values ("[EMAIL:<16 hex digits>]") rarely add more than this.
std::size_t first_capacity(std::size_t expected) { return expected + expected / 8 + 4096; }

}  // namespace

BytesBuilder::BytesBuilder(std::size_t expected)
    : capacity_(first_capacity(expected)), expected_(expected) {
  bytes_ = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(capacity_));
  if (bytes_ == nullptr) throw py::error_already_set();
}

BytesBuilder::~BytesBuilder() { Py_XDECREF(bytes_); }

void BytesBuilder::prefault() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::size_t kWorthIt = 1 << 20;  // below this, faults cost little
  if (bytes_ == nullptr || expected_ < kWorthIt) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(PyBytes_AS_STRING(bytes_));
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + expected_) / page * page;
  // Whole pages inside the object only; an error (an older kernel) leaves faults as they were.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

bool BytesBuilder::append(std::string_view bytes) {
  if (failed_) return false;
  if (bytes.size() > capacity_ - size_) {
    const std::size_t wanted = std::max(size_ + bytes.size(), capacity_ + capacity_ / 2);
    py::gil_scoped_acquire locked;
    if (_PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(wanted)) != 0) {
      PyErr_Clear();  // reported by take(), as the MemoryError it was
      failed_ = true;
      return false;
    }
    capacity_ = wanted;
  }
  std::memcpy(PyBytes_AS_STRING(bytes_) + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

std::string_view BytesBuilder::view() const {
  if (bytes_ == nullptr) return {};
  return std::string_view(PyBytes_AS_STRING(bytes_), size_);
}

py::bytes BytesBuilder::take() {
  if (failed_ || bytes_ == nullptr) throw std::bad_alloc();
  if (_PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(size_)) != 0) throw py::error_already_set();
  PyObject* result = bytes_;
  bytes_ = nullptr;
  size_ = capacity_ = 0;
  return py::reinterpret_steal<py::bytes>(result);
}

}  // namespace tolmark::python
