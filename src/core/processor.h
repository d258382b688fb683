// What the processor offers the kernels that have paths for several
// instruction sets. Every path gives the same bits; the switch lets a test
// run the plain paths on a processor that has the wide ones.
#pragma once

namespace kavo {

// True when the processor has AVX2 and the environment does not switch the
// AVX2 paths off (KAVO_DISABLE_AVX2=1). Read once per process.
bool avx2_paths();

}  // namespace kavo
