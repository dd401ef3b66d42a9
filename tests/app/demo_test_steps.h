// Stand-in demonstration steps for tests: canned results that pass every check, and a way to
// make one named step misbehave. Shared by the in-process tests and by the small program that
// the black-box test runs to see a failed check end the process.
#ifndef TOLMARK_TESTS_APP_DEMO_TEST_STEPS_H_
#define TOLMARK_TESTS_APP_DEMO_TEST_STEPS_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/demo_steps.h"

namespace tolmark::app::testing {

// Results equal to what the real engines give on the built-in samples. When `calls` is set,
// each step appends its number to it when it runs.
DemoSteps canned_passing_steps(std::vector<int>* calls = nullptr);

// Replaces the steps of `steps` named by `fault` with misbehaving ones. Known faults:
// "usb-refused", "sql-permitted", "shred-unverified", "kerberos-clean", "kerberos-forged",
// "secrets-two", "pii-none", "pinning-valid". Returns false for an unknown name.
bool inject_fault(std::string_view fault, DemoSteps& steps);

}  // namespace tolmark::app::testing

#endif  // TOLMARK_TESTS_APP_DEMO_TEST_STEPS_H_
