/*
 * Decides whether AVX2 paths may run; the first answer is kept, so later changes to the
 * environment have no effect, and only the exact value 1 switches them off.
 */
#include "core/processor.h"

#include <cstdlib>
#include <cstring>

namespace kavo {

namespace {

bool switched_off() {
    const char* v = std::getenv("KAVO_DISABLE_AVX2");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

bool has_avx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

bool avx2_paths() {
    static const bool on = has_avx2() && !switched_off();
    return on;
}

}  // namespace kavo
