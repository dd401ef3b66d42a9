// Conversions between Python text objects and the engines' UTF-8 bytes. See text_argument.h.
#include "text_argument.h"

#include <string>

namespace py = pybind11;

namespace tolmark::python {
namespace {

// UTF-8 bytes of a str. Lone surrogates from undecodable bytes go back to those bytes; any
// other lone surrogate is written as its (invalid) three-byte form, and `passed` is set.
py::object encode_str(py::handle text, bool& passed) {
  PyObject* encoded = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  passed = encoded == nullptr;
  if (encoded == nullptr) {
    PyErr_Clear();
    encoded = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass");
  }
  if (encoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(encoded);
}

}  // namespace

TextArgument::TextArgument(py::handle value, const char* function, const char* parameter) {
  if (PyUnicode_Check(value.ptr()) && PyUnicode_IS_COMPACT_ASCII(value.ptr())) {
    // An ASCII str holds its text as the UTF-8 bytes themselves: read in place, not copied.
    owner_ = py::reinterpret_borrow<py::object>(value);
    kind_ = Kind::kStr;
    view_ = std::string_view(static_cast<const char*>(PyUnicode_DATA(value.ptr())),
                             static_cast<std::size_t>(PyUnicode_GET_LENGTH(value.ptr())));
    return;
  }
  if (PyUnicode_Check(value.ptr())) {
    bool passed = false;
    owner_ = encode_str(value, passed);
    kind_ = passed ? Kind::kStrWithSurrogates : Kind::kStr;
  } else if (PyBytes_Check(value.ptr())) {
    owner_ = py::reinterpret_borrow<py::object>(value);
  } else if (PyByteArray_Check(value.ptr())) {
    copy_.assign(PyByteArray_AS_STRING(value.ptr()),
                 static_cast<std::size_t>(PyByteArray_GET_SIZE(value.ptr())));
    view_ = copy_;
    return;
  } else {
    throw py::type_error(std::string(function) + "() argument '" + parameter +
                         "' must be str or bytes, not " + Py_TYPE(value.ptr())->tp_name);
  }
  view_ = std::string_view(PyBytes_AS_STRING(owner_.ptr()),
                           static_cast<std::size_t>(PyBytes_GET_SIZE(owner_.ptr())));
}

py::object TextArgument::same_kind(std::string_view bytes) const {
  if (kind_ == Kind::kBytes) return py::bytes(bytes.data(), bytes.size());
  if (kind_ == Kind::kStrWithSurrogates) {
    // Everything but the surrogates' three-byte forms was valid UTF-8 going in, and an engine
    // adds only valid UTF-8, so this decodes; were it not to, fall back as to_str does.
    PyObject* text =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogatepass");
    if (text != nullptr) return py::reinterpret_steal<py::str>(text);
    PyErr_Clear();
  }
  return to_str(bytes);
}

py::str to_str(std::string_view utf8) {
  PyObject* text =
      PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

}  // namespace tolmark::python
