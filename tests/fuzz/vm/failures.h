// The inputs that once failed the vm target, as the fuzzer found them.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> Fuzz_VmFailures();
