// What a fuzz target supplies. Any input may be refused or raise a drop error, but none may crash, hang or leak.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Sound inputs, built in code, for the fuzzer to start from.
std::vector<std::vector<uint8_t>> Fuzz_Seeds();

// Runs one input and leaves things ready for the next. Keep a TestCore in a static variable.
void Fuzz_Run(std::span<const uint8_t> input);
