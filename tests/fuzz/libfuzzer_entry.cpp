/*
 * Hands each libFuzzer input to Fuzz_Run; returning 0 lets libFuzzer keep it.
 */
#include "fuzz/fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_Run({data, size});
    return 0;
}
