#include "common/redirect.h"

#include <string>
#include <utility>

namespace {

// The text is kept here, not on the caller's stack: the clean-up after an error still flushes it.
struct redirection_t {
    std::string text;
    size_t size = 0;
    redirectFlushFunc_t flush = nullptr;
} redirection;

// What the flush function prints meanwhile goes the usual way.
void Flush() {
    const redirection_t flushed = std::exchange(redirection, {});
    flushed.flush(flushed.text.c_str());
    Com_BeginRedirect(flushed.size, flushed.flush);
}

}  // namespace

void Com_BeginRedirect(size_t size, redirectFlushFunc_t flush) {
    if (size > 0 && flush) redirection = {{}, size, flush};
}

void Com_EndRedirect() {
    if (redirection.flush) Flush();
    redirection = {};
}

bool Com_RedirectText(const char* text) {
    if (!redirection.flush) return false;

    const std::string_view added = text;
    if (redirection.text.size() + added.size() >= redirection.size) Flush();
    redirection.text += added.substr(0, redirection.size - 1);
    return true;
}
