// What the processor offers beyond the build's baseline, asked once per process. The one place
// that decides whether the searches may use 32-byte vectors: never in the Windows build, where
// GCC may spill such a vector to a stack aligned to 16 bytes only and the aligned store faults.
// Thread-safe.
#ifndef TOLMARK_BASE_CPU_FEATURES_H_
#define TOLMARK_BASE_CPU_FEATURES_H_

namespace tolmark::base {

// Whether functions built with __attribute__((target("avx2"))) may run.
bool cpu_has_avx2();

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_CPU_FEATURES_H_
