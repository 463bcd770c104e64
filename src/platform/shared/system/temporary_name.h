// The name that a save gives the file that it writes beside the one that it replaces.
#pragma once

#include <string>

// ".<eight letters and digits>.tmp", drawn afresh for each save, so that saves of one file at once never share one.
std::string Sys_TemporarySuffix();
