// Reading a module's image and its list of jump targets.
#pragma once

#include <optional>
#include <span>

#include "filesystem/files.h"
#include "vm/module.h"

struct vmImage_t {
    FileBuffer file;
    std::span<const uint8_t> code;  // lies in the file
    int32_t instructionCount = 0;
};

// Fills the module's data region, which is made unless it has one, and reads its jump targets. On failure it says why.
std::optional<vmImage_t> VM_LoadYVM(vm_t& vm);
