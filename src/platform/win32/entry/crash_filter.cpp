#include "platform/win32/entry/crash_filter.h"

#include <malloc.h>

#include <string>

#include "base/text.h"
#include "common/state.h"
#include "engine/engine.h"
#include "platform/host.h"
#include "platform/win32/console/standard_streams.h"
#include "platform/win32/monitor.h"

namespace {

struct exceptionName_t {
    DWORD code;
    const char* name;
};

constexpr exceptionName_t EXCEPTION_NAMES[] = {
    {EXCEPTION_GUARD_PAGE, "GUARD_PAGE"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "DATATYPE_MISALIGNMENT"},
    {EXCEPTION_ACCESS_VIOLATION, "ACCESS_VIOLATION"},
    {EXCEPTION_IN_PAGE_ERROR, "IN_PAGE_ERROR"},
    {EXCEPTION_INVALID_HANDLE, "INVALID_HANDLE"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "ILLEGAL_INSTRUCTION"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "NONCONTINUABLE_EXCEPTION"},
    {EXCEPTION_INVALID_DISPOSITION, "INVALID_DISPOSITION"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_PRIV_INSTRUCTION, "PRIV_INSTRUCTION"},
    {EXCEPTION_STACK_OVERFLOW, "STACK_OVERFLOW"},
};

struct {
    DWORD mainThread = 0;
    bool canResume = false;
    CONTEXT resumePoint;
    EXCEPTION_RECORD record;
    volatile bool happened = false;
} crash;

std::string NameOf(DWORD code) {
    for (const exceptionName_t& exception : EXCEPTION_NAMES) {
        if (exception.code == code) return exception.name;
    }
    return Str_Format("0x%08lX", code);
}

// An address within the executable is given as its offset, which does not change from run to run.
std::string Describe(const EXCEPTION_RECORD& record) {
    const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    const auto address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    const bool relative = address >= base;
    return Str_Format("Unhandled exception caught\nException Code: %s\nException Address: %p%s",
                      NameOf(record.ExceptionCode).c_str(),
                      reinterpret_cast<void*>(relative ? address - base : address), relative ? " (VMA)" : "");
}

// The console window belongs to the main thread, which may be anywhere.
void ReportOtherThread(const std::string& report) {
    GLW_RestoreGammaRamp();
    if (!Streams_ReportError(report.c_str()))
        MessageBoxA(nullptr, report.c_str(), ENGINE_TITLE, MB_ICONERROR | MB_TOPMOST);
}

LONG WINAPI Sys_CrashFilter(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (GetCurrentThreadId() != crash.mainThread) {
        ReportOtherThread(Describe(record));
        return EXCEPTION_EXECUTE_HANDLER;
    }

    // A running client gives the screen back in its own shutdown.
    const bool ends = record.ExceptionCode == EXCEPTION_BREAKPOINT;
    if (ends || (!Cvar_IsOn(com.dedicated) && !Cvar_IsOn(com.cl_running))) GLW_AbandonScreen();
    if (ends) return EXCEPTION_EXECUTE_HANDLER;
    if (!crash.canResume || (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE))
        Sys_FatalError(Describe(record).c_str());

    // Nothing more is done here, where the stack may have run out.
    crash.record = record;
    crash.happened = true;
    *exception->ContextRecord = crash.resumePoint;
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Not inlined, so that the function which is resumed changes nothing on its stack.
[[noreturn, gnu::noinline]] void RunFrames(void (*frame)()) {
    if (crash.happened) {
        if (crash.record.ExceptionCode == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
        Com_HandleError({ERROR_DROP, Describe(crash.record)});
    }
    crash.canResume = true;
    for (;;) frame();
}

}  // namespace

void Sys_InstallCrashFilter() {
    crash.mainThread = GetCurrentThreadId();
    SetUnhandledExceptionFilter(Sys_CrashFilter);
}

void Sys_RunFramesRecovering(void (*frame)()) {
    RtlCaptureContext(&crash.resumePoint);
    RunFrames(frame);
}
