// See finding_output.h.
#include "finding_output.h"

#include <structmember.h>

#include <array>
#include <utility>

#include "text_argument.h"

namespace py = pybind11;

namespace tolmark::python {
namespace {

constexpr std::array<const char*, 9> kFields = {"rule_set",   "rule",        "line",
                                                "column",     "offset",      "sample",
                                                "confidence", "fingerprint", "rejection"};

// The registered Finding class, and where its instances keep each field when it stores them in
// slots of its own (empty: made by calling the class). Set once at import of the package, never
// released: the class lives as long as the interpreter.
struct FindingType {
  PyObject* type = nullptr;
  std::vector<Py_ssize_t> slot_offsets;  // by kFields' order
};

FindingType& finding_type() {
  static FindingType registered;
  return registered;
}

// The offset at which `type` keeps member `name`, when that member is an object slot that
// `type` itself defines; 0 otherwise.
Py_ssize_t slot_offset(PyTypeObject* type, const char* name) {
  PyObject* descriptor = PyDict_GetItemString(type->tp_dict, name);  // borrowed
  if (descriptor == nullptr || !Py_IS_TYPE(descriptor, &PyMemberDescr_Type)) return 0;
  const auto* member = reinterpret_cast<PyMemberDescrObject*>(descriptor);
  if (member->d_common.d_type != type || member->d_member->type != T_OBJECT_EX ||
      (member->d_member->flags & READONLY) != 0) {
    return 0;
  }
  return member->d_member->offset;
}

using FindingValues = std::array<py::object, kFields.size()>;

// A Finding of `values`.
py::object make_finding(FindingValues& values) {
  const FindingType& registered = finding_type();
  if (registered.slot_offsets.empty()) {
    std::array<PyObject*, kFields.size()> arguments;
    for (std::size_t i = 0; i < values.size(); ++i) arguments[i] = values[i].ptr();
    PyObject* made =
        PyObject_Vectorcall(registered.type, arguments.data(), arguments.size(), nullptr);
    if (made == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
  }
  auto* type = reinterpret_cast<PyTypeObject*>(registered.type);
  PyObject* made = type->tp_alloc(type, 0);
  if (made == nullptr) throw py::error_already_set();
  for (std::size_t i = 0; i < values.size(); ++i) {
    *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(made) + registered.slot_offsets[i]) =
        values[i].release().ptr();
  }
  return py::reinterpret_steal<py::object>(made);
}

py::object borrowed(PyObject* object) { return py::reinterpret_borrow<py::object>(object); }

py::object int_object(std::uint64_t value) {
  PyObject* made = PyLong_FromUnsignedLongLong(value);
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(made);
}

void append(py::list& list, PyObject* item) {
  if (PyList_Append(list.ptr(), item) != 0) throw py::error_already_set();
}

py::bytes packed(const std::vector<std::int64_t>& values) {
  return py::bytes(reinterpret_cast<const char*>(values.data()),
                   values.size() * sizeof(std::int64_t));
}

}  // namespace

void FoundBatch::add(const engines::ScanFinding& finding, std::string fingerprint,
                     std::uint64_t text) {
  samples_.append(finding.sample);
  found_.push_back(Found{static_cast<std::uint32_t>(finding.rule_set_index),
                         static_cast<std::uint32_t>(finding.rule_index), finding.confidence,
                         finding.line, finding.column, finding.offset, samples_.size(), text,
                         finding.rejection});
  fingerprints_.push_back(std::move(fingerprint));
}

void FoundBatch::clear() {
  found_.clear();
  samples_.clear();
  fingerprints_.clear();
}

std::string_view FoundBatch::sample(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : found_[i - 1].sample_end;
  return std::string_view(samples_).substr(begin, found_[i].sample_end - begin);
}

FindingNames::FindingNames(const std::vector<engines::RuleSet>& sets) {
  for (const engines::RuleSet& set : sets) {
    sets_.push_back(to_str(set.name));
    std::vector<py::object> rules;
    for (const engines::PatternRule& rule : set.rules) rules.push_back(to_str(rule.name));
    rules_.push_back(std::move(rules));
  }
  for (const engines::Confidence confidence :
       {engines::Confidence::kValidated, engines::Confidence::kPattern,
        engines::Confidence::kRejected, engines::Confidence::kLow,
        engines::Confidence::kPlaceholder}) {
    const auto at = static_cast<std::size_t>(confidence);
    if (confidences_.size() <= at) confidences_.resize(at + 1);
    confidences_[at] = to_str(engines::confidence_name(confidence));
  }
  for (const engines::Rejection rejection : engines::kRejections) {
    const auto at = static_cast<std::size_t>(rejection);
    if (rejections_.size() <= at) rejections_.resize(at + 1);
    rejections_[at] = to_str(engines::rejection_name(rejection));
  }
}

PyObject* FindingNames::rejection(engines::Rejection rejection) const {
  if (rejection == engines::Rejection::kNone) return Py_None;
  return rejections_[static_cast<std::size_t>(rejection)].ptr();
}

PyObject* FindingNames::confidence(engines::Confidence confidence) const {
  return confidences_[static_cast<std::size_t>(confidence)].ptr();
}

void register_finding_type(py::handle type) {
  if (!PyType_Check(type.ptr())) throw py::type_error("the finding type must be a class");
  auto* as_type = reinterpret_cast<PyTypeObject*>(type.ptr());
  const py::tuple fields = py::module_::import("dataclasses").attr("fields")(type);
  bool same = fields.size() == kFields.size();
  for (std::size_t i = 0; same && i < kFields.size(); ++i) {
    same = fields[i].attr("name").cast<std::string>() == kFields[i];
  }
  if (!same) throw py::type_error("the finding type must be a dataclass of a finding's fields");
  std::vector<Py_ssize_t> offsets;
  for (const char* name : kFields) {
    const Py_ssize_t offset = slot_offset(as_type, name);
    if (offset == 0 || PyObject_HasAttrString(type.ptr(), "__post_init__")) {
      offsets.clear();
      break;
    }
    offsets.push_back(offset);
  }
  FindingType& registered = finding_type();
  Py_XDECREF(registered.type);
  registered.type = type.inc_ref().ptr();
  registered.slot_offsets = std::move(offsets);
}

FindingList::FindingList(const FindingNames& names) : names_(names) {
  if (finding_type().type == nullptr) throw py::type_error("no finding type registered");
}

void FindingList::take(const FoundBatch& batch) {
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const FoundBatch::Found& f = batch[i];
    FindingValues values = {
        borrowed(names_.rule_set(f.rule_set)),
        borrowed(names_.rule(f.rule_set, f.rule)),
        int_object(f.line),
        int_object(f.column),
        int_object(f.offset),
        to_str(batch.sample(i)),
        borrowed(names_.confidence(f.confidence)),
        batch.fingerprint(i).empty() ? py::object(py::none()) : to_str(batch.fingerprint(i)),
        borrowed(names_.rejection(f.rejection)),
    };
    append(list_, make_finding(values).ptr());
  }
}

FindingColumns::FindingColumns(const FindingNames& names, bool keyed)
    : names_(names), keyed_(keyed) {}

void FindingColumns::take(const FoundBatch& batch) {
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const FoundBatch::Found& f = batch[i];
    append(rule_sets_, names_.rule_set(f.rule_set));
    append(rules_, names_.rule(f.rule_set, f.rule));
    lines_.push_back(static_cast<std::int64_t>(f.line));
    columns_.push_back(static_cast<std::int64_t>(f.column));
    offsets_.push_back(static_cast<std::int64_t>(f.offset));
    texts_.push_back(static_cast<std::int64_t>(f.text));
    append(samples_, to_str(batch.sample(i)).ptr());
    append(confidences_, names_.confidence(f.confidence));
    append(rejections_, names_.rejection(f.rejection));
    if (keyed_) append(fingerprints_, to_str(batch.fingerprint(i)).ptr());
  }
}

py::tuple FindingColumns::result() {
  return py::make_tuple(rule_sets_, rules_, packed(lines_), packed(columns_), packed(offsets_),
                        samples_, confidences_,
                        keyed_ ? py::object(fingerprints_) : py::object(py::none()), rejections_,
                        packed(texts_));
}

}  // namespace tolmark::python
