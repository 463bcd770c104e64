// "replay FOLDER" runs a target's seeds and the inputs in the folder; "seeds FOLDER" writes the seeds there.
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/fuzzer.h"
#include "support/test_core.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s replay|seeds FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    auto inputs = Fuzz_Seeds();

    if (std::string_view{argv[1]} == "seeds") {
        for (size_t i = 0; i < inputs.size(); ++i) Test_WriteFile(folder / ("seed" + std::to_string(i)), inputs[i]);
        return 0;
    }

    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator{folder, missing})
        inputs.push_back(Test_ReadFile(entry));
    for (const auto& input : inputs) Fuzz_Run(input);
    return inputs.empty();
}
