// The text of all shader scripts, read once and indexed by name.
#pragma once

#include <optional>
#include <string_view>

struct shaderText_t {
    const char* body;  // begins with the opening brace; the text goes on behind the closing one
    bool isExtended;   // from a ".shaderx" file, whose language has more words
};

// Reads the files of "scripts" onto the hunk. A file with a stray or missing brace is left out, with a warning.
void Shader_LoadAllScripts();

// An extended file holds over a plain one, a file over those listed after it, and within a file the last definition.
std::optional<shaderText_t> Shader_FindText(std::string_view name);
