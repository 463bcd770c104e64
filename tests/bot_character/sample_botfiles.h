// The bot files that the sample game ships, by their names in its archive.
#pragma once

#include <string_view>
#include <vector>

struct sampleBotFile_t {
    std::string_view name;
    std::string_view text;
};

extern const std::vector<sampleBotFile_t> SAMPLE_BOTFILES;
