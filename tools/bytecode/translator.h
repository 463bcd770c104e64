// Turns WebAssembly into bytecode, so that modules can be written in C++. It knows 32-bit integers and floats, and of
// 64-bit integers the moves and bit operations that clang copies small records with. cmake/modules.cmake has the
// options to compile and link with.
#pragma once

#include <span>

#include "bytecode/module_image.h"

// What cannot be translated is a drop error that names the function.
moduleImage_t Wasm_Translate(std::span<const uint8_t> file);
