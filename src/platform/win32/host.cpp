/*
 * Provides the system services the engine calls on Windows: the message pump, waiting, console
 * text, quitting and fatal errors. Messages pass through one dispatcher, which stamps the time and
 * reports a request to quit; the normal pump and the loop behind the fatal error banner share it.
 * An error kept in `sys_window` is thrown again only after the pump has emptied the queue.
 */
#include "platform/host.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/text.h"
#include "common/cvar.h"
#include "platform/hooks.h"
#include "platform/shared/idle.h"
#include "platform/system.h"
#include "platform/win32/console/console.h"
#include "platform/win32/console/standard_streams.h"
#include "platform/win32/monitor.h"
#include "platform/win32/system/handle.h"
#include "platform/win32/win32_host.h"

namespace {

constexpr UINT TIMER_PERIOD = 1;
constexpr WPARAM SYSTEM_COMMAND_MASK = 0xfff0;

void SharpenSystemTimer() {
    // A smaller number is a finer timer, so the larger of this and the system's limit is
    // requested: a limit of 1000 gives 5000, and one of 10000 stays 10000.
    constexpr ULONG FINEST_WANTED = 5000;  // in units of 100 ns
    const library_t ntdll{LoadLibraryA("ntdll")};
    const auto query = Sys_FindFunction<LONG(PULONG, PULONG, PULONG)>(ntdll.get(), "NtQueryTimerResolution");
    const auto set = Sys_FindFunction<LONG(ULONG, BOOLEAN, PULONG)>(ntdll.get(), "NtSetTimerResolution");
    if (!query || !set) return;

    ULONG coarsest = 0;
    ULONG finest = 0;
    ULONG current = 0;
    query(&coarsest, &finest, &current);
    set(std::max(finest, FINEST_WANTED), TRUE, &current);
}

// Waits for a message and handles it; false for the one that asks to quit.
bool DispatchNextMessage() {
    MSG message;
    // GetMessageA returns 0 for WM_QUIT and -1 on failure, and both end the pump.
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) return false;

    sys_window.messageTime = Sys_Milliseconds();
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

}  // namespace

void Sys_Init() {
    timeBeginPeriod(TIMER_PERIOD);
    SharpenSystemTimer();
    Cvar_Set("arch", "winnt");
}

// Both windows belong to this thread, so one pump serves client and dedicated server.
void Sys_PumpMessages() {
    // Peeking without removal ensures that a message is waiting, so the blocking GetMessageA does
    // not stall the frame.
    for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);) {
        if (!DispatchNextMessage()) sys_hooks.quit();
    }
    Sys_RaisePendingError();
}

void Sys_RaisePendingError() {
    // The pending error is cleared before it is thrown, so it is raised once.
    if (sys_window.pendingError) std::rethrow_exception(std::exchange(sys_window.pendingError, nullptr));
}

bool Sys_WaitForInput(int milliseconds) {
    return Streams_HasLine() ||
           MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLEVENTS) != WAIT_TIMEOUT;
}

// A negative time waits for work instead of sleeping, and zero returns at once.
void Sys_Sleep(int milliseconds) {
    if (milliseconds < 0) Sys_WaitForWork();
    if (milliseconds > 0) Sleep(milliseconds);
}

void Sys_Print(const char* text) {
    Streams_Print(text);
    Sys_ConsoleAppendText(text);
}

const char* Sys_ConsoleInput() {
    const char* typed = Console_TakeInput();
    return typed ? typed : Streams_TakeLine();
}

void Sys_Quit() {
    timeEndPeriod(TIMER_PERIOD);
    Sys_DestroyConsole();
    std::exit(EXIT_SUCCESS);
}

void Sys_FatalError(const char* text) {
    GLW_AbandonScreen();
    timeEndPeriod(TIMER_PERIOD);

    // A parent that reads our output is waiting for the exit code, and nobody may be there to close a window.
    if (!Streams_ReportError(text) && Sys_ShowFatalErrorBanner(text)) {
        // Closing the window now posts the quit message that ends the loop below.
        Sys_ShowConsole(CONSOLE_SHOWN, true);
        while (DispatchNextMessage()) continue;
    }
    Sys_DestroyConsole();
    std::fflush(nullptr);
    ExitProcess(EXIT_FAILURE);
}

HICON Sys_LoadIcon() {
    constexpr int ICON_RESOURCE = 1;
    return LoadIconA(sys_window.instance, MAKEINTRESOURCEA(ICON_RESOURCE));
}

bool Sys_OpensWindowMenu(WPARAM command) {
    const bool iconDoubleClick = command == SC_CLOSE + HTSYSMENU;
    // Windows uses the low four bits of the command itself, so they are masked off for SC_KEYMENU.
    // The mouse cases need them, since they hold the hit position.
    return (command & SYSTEM_COMMAND_MASK) == SC_KEYMENU || command == SC_MOUSEMENU + HTSYSMENU || iconDoubleClick;
}

void Sys_HurryCaptionDrag(WPARAM command) {
    constexpr int DISTANCE = 7;
    if (command != SC_MOVE + HTCAPTION) return;
    // The moves of 7 and -7 add up to zero.
    for (const int x : {DISTANCE, -DISTANCE})
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, static_cast<DWORD>(x), 0, 0, 0);
}
