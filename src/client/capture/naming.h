// The name of a capture's next file, when the one that it writes is full.
#pragma once

#include <string>

std::string CL_NextCaptureFileName();
