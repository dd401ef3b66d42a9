// The bulk line scanner class of tolmark._native; see scanner_binding.cc.
#ifndef TOLMARK_PYTHON_SCANNER_BINDING_H_
#define TOLMARK_PYTHON_SCANNER_BINDING_H_

#include <pybind11/pybind11.h>

namespace tolmark::python {

void register_scanner(pybind11::module_& module);

}  // namespace tolmark::python

#endif  // TOLMARK_PYTHON_SCANNER_BINDING_H_
