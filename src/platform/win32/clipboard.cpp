/*
 * Puts bytes on the clipboard and reads text from it. Each path that opens the clipboard closes it
 * again before returning, as other programs cannot open it meanwhile.
 */
#include "platform/win32/clipboard.h"

#include <algorithm>

#include "base/text.h"
#include "platform/shared/console_text.h"
#include "platform/win32/win32_host.h"
#include "platform/window.h"

void Sys_SetClipboardData(HWND owner, UINT format, std::span<const uint8_t> bytes) {
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();

    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    auto* contents = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (contents) {
        std::ranges::copy(bytes, contents);
        GlobalUnlock(block);
    }
    // A successful SetClipboardData hands the block to the system, which then frees it. It is
    // freed here only when locking failed or the clipboard refused it.
    if (block && !(contents && SetClipboardData(format, block))) GlobalFree(block);
    CloseClipboard();
}

void Sys_SetClipboardBitmap(std::span<const uint8_t> bitmap) {
    if (sys_window.window) Sys_SetClipboardData(sys_window.window, CF_DIB, bitmap);
}

std::optional<std::string> Sys_GetClipboardText() {
    if (!OpenClipboard(nullptr)) return std::nullopt;

    std::optional<std::string> line;
    const HANDLE block = GetClipboardData(CF_TEXT);
    if (const auto* text = block ? static_cast<const char*>(GlobalLock(block)) : nullptr) {
        line = Clipboard_FirstLine(Str_FromField({text, GlobalSize(block)}));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return line;
}
