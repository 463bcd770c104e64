// The translation of one function into assembly text.
#pragma once

#include <string>

#include "bytecode/wasm.h"

// No procedure starts there, so a call of it stops the module.
constexpr int32_t NO_INSTRUCTION = INT32_MAX;

// The text expects the labels "functionN", "globalN" and "functionTable", and adds the data of its switches.
std::string Wasm_TranslateFunction(const wasmModule_t& module, uint32_t index);
