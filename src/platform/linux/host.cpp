// The console is standard input and output.
#include "platform/host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/text.h"
#include "common/cvar.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/system/socket_wait.h"
#include "platform/shared/console_text.h"
#include "platform/shared/idle.h"

namespace {

struct {
    lineQueue_t lines;
    bool inputEnded = false;
} console;

volatile std::sig_atomic_t quitRequested = 0;

// A signal ends the wait too.
bool InputWaits(int milliseconds) {
    pollfd input{.fd = console.inputEnded ? -1 : STDIN_FILENO, .events = POLLIN};
    return poll(&input, 1, milliseconds) > 0;
}

void ReadInput() {
    std::array<char, MAX_STRING_CHARS> bytes;
    const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;

    console.inputEnded = count <= 0;
    LineQueue_Add(console.lines, {bytes.data(), console.inputEnded ? 0 : static_cast<size_t>(count)});
}

}  // namespace

void Sys_FillStandardDescriptors() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, and those below this one are open by now.
        const int opened = open("/dev/null", O_RDWR);
        if (opened > descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

void Sys_CatchSignals() {
    struct sigaction action {};
    action.sa_handler = [](int) { quitRequested = 1; };
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // A reader that went away, a terminal that belongs to another job, or a file that reaches the size that the
    // process may write, fails the call and not the program: the last is then told as a full disk is.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool Sys_QuitRequested() {
    return quitRequested != 0;
}

void Sys_Init() {
    Cvar_Set("arch", "linux");
    Sys_WatchConsoleInput(STDIN_FILENO);
}

void Sys_PumpMessages() {
    if (GLW_Window()) Sys_PumpGameMessages();
}

bool Sys_WaitForInput(int milliseconds) {
    return Sys_QuitRequested() || LineQueue_HasLine(console.lines) || InputWaits(milliseconds) || Sys_QuitRequested();
}

void Sys_Sleep(int milliseconds) {
    if (milliseconds < 0) return Sys_WaitForWork();
    std::this_thread::sleep_for(std::chrono::milliseconds{milliseconds});
}

void Sys_Print(const char* text) {
    std::fputs(Console_WithoutColors(text).c_str(), stdout);
    std::fflush(stdout);
}

const char* Sys_ConsoleInput() {
    if (!LineQueue_HasLine(console.lines) && !console.inputEnded && !Sys_ConsoleInputQuiet()) {
        if (InputWaits(0)) ReadInput();
        Sys_WatchConsoleInput(console.inputEnded ? -1 : STDIN_FILENO);
    }
    return LineQueue_Take(console.lines);
}

// A terminal has neither a window of ours to show nor a status bar.
void Sys_ShowConsole(int level, bool) {
    if (level < CONSOLE_HIDDEN || level > CONSOLE_MINIMIZED)
        Sys_FatalError(Str_FormatTemp("Invalid visLevel %d sent to Sys_ShowConsole\n", level));
}

void Sys_SetConsoleStatus(const char*) {}

void Sys_Quit() {
    SDL_Quit();
    std::exit(EXIT_SUCCESS);
}

void Sys_FatalError(const char* text) {
    std::fprintf(stderr, "%s\n", Console_WithoutColors(text).c_str());
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}
