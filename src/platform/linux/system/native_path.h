// From the engine's paths to the machine's.
#pragma once

#include <string>

// Turns the backslashes round, and spells each name that exists as the disk does.
std::string Sys_NativePath(std::string path);
