// The calls of the module that the benchmarks time. Each takes a seed and returns a checksum.
#pragma once

enum kernel_t { KERNEL_CRC, KERNEL_SORT, KERNEL_MOVEMENT, KERNEL_RECURSION, KERNEL_COUNT };
