// Serves the input to the renderer as its only file, without the disk.
#pragma once

#include <algorithm>

#include "renderer/models/model.h"
#include "renderer/shaders/registry.h"
#include "renderer/shaders/skin.h"
#include "renderer_fixture/test_renderer.h"

inline struct {
    std::string name;
    std::span<const uint8_t> bytes;
} fuzz_file;

// Empty tables of shaders, skins and models. The rest of the renderer, which has no device, starts anew now and then.
inline void Fuzz_StartRenderer(const std::string& fileName, std::span<const uint8_t> bytes) {
    constexpr int RUNS_PER_LEVEL = 200;
    static TestRenderer test;
    static int runs;
    fuzz_file = {fileName, bytes};
    test.imports.FS_ReadFile = [](const char* name) {
        if (name != fuzz_file.name) return FileBuffer{};
        FileBuffer file{fuzz_file.bytes.size()};
        std::ranges::copy(fuzz_file.bytes, file.Bytes().begin());
        return file;
    };
    test.imports.FS_ListPathFiles = [](std::string_view folder, std::string_view extension) {
        const std::string& name = fuzz_file.name;
        return name.ends_with(extension) ? std::vector{name.substr(folder.size() + 1)} : std::vector<std::string>{};
    };
    if (runs++ % RUNS_PER_LEVEL == 0) test.StartWithoutDevice();
    R_InitShaderSystem();
    R_ResetSkins();
    R_ResetModelTable();
    Test_TakeOutput();
}
