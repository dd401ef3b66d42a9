// tolmark._native.scan_database: the column verdicts of one database; see database_binding.cc.
#ifndef TOLMARK_PYTHON_DATABASE_BINDING_H_
#define TOLMARK_PYTHON_DATABASE_BINDING_H_

#include <pybind11/pybind11.h>

namespace tolmark::python {

void register_database(pybind11::module_& module);

}  // namespace tolmark::python

#endif  // TOLMARK_PYTHON_DATABASE_BINDING_H_
