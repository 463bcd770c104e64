// Writing to the clipboard.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

// Replaces what it holds. When there is no memory for the bytes it is left empty.
void Sys_SetClipboardData(HWND owner, UINT format, std::span<const uint8_t> bytes);
