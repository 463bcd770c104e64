/*
 * Starts a child process that reads its input from a pipe and sends its output and errors to a log
 * file. Sys_StartProcess hands the caller the pipe's writing end and the process handle, and
 * Sys_FinishProcess takes both back, so each started child needs one finish.
 */
#include <fcntl.h>
#include <io.h>

#include <array>

#include "platform/files.h"
#include "platform/shared/system/arguments.h"
#include "platform/win32/system/handle.h"

namespace {

// The default is so small that a video frame would cross in thousands of pieces.
constexpr DWORD PIPE_BYTES = 1 << 20;

// The child gets these two handles and no other: not the sockets, and not our end of its pipe.
kernelHandle_t Launch(std::string commandLine, HANDLE input, HANDLE log) {
    std::array inherited{input, log};
    // A handle list admits only handles that are inheritable themselves.
    for (const HANDLE handle : inherited) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    SIZE_T size = 0;
    // This first call is meant to fail: it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<uint8_t> storage(size);
    STARTUPINFOEXA startup{.StartupInfo = {.cb = sizeof startup,
                                           .dwFlags = STARTF_USESTDHANDLES,
                                           .hStdInput = input,
                                           .hStdOutput = log,
                                           .hStdError = log},
                           .lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data())};
    if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)) return nullptr;

    PROCESS_INFORMATION process{};
    const bool started = UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                   inherited.data(), sizeof inherited, nullptr, nullptr) &&
                         CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr,
                                        &startup.StartupInfo, &process);
    // The list refers to the inherited array instead of copying it, so both had to last until the
    // process was created.
    DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!started) return nullptr;

    CloseHandle(process.hThread);
    return kernelHandle_t{process.hProcess};
}

// Ownership moves from handle to descriptor to stream. The handle is released only once the
// descriptor has it, and from then on closing the descriptor closes the handle too.
stream_t StreamOf(kernelHandle_t pipe) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(pipe.get()), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) return nullptr;
    static_cast<void>(pipe.release());

    stream_t stream{_fdopen(descriptor, "wb")};
    if (!stream) _close(descriptor);
    return stream;
}

}  // namespace

std::optional<childProcess_t> Sys_StartProcess(std::span<const std::string> arguments, const std::string& logPath) {
    const stream_t log = Sys_OpenFile(logPath, "wb");
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (arguments.empty() || !log || !CreatePipe(&readEnd, &writeEnd, nullptr, PIPE_BYTES)) return std::nullopt;

    // Our copy of the reading end closes on return, so that once the child is gone, writing fails
    // instead of blocking on a full pipe.
    const kernelHandle_t childInput{readEnd};
    stream_t input = StreamOf(kernelHandle_t{writeEnd});
    if (!input) return std::nullopt;

    const auto logHandle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(log.get())));
    kernelHandle_t process = Launch(Sys_JoinProcessArguments(arguments), childInput.get(), logHandle);
    if (!process) return std::nullopt;
    return childProcess_t{std::move(input), reinterpret_cast<intptr_t>(process.release())};
}

void Sys_FinishProcess(childProcess_t process) {
    // Closing the pipe first tells the child that its input has ended; a child that reads to the
    // end would otherwise never exit, and the wait would not return.
    process.input.reset();
    const kernelHandle_t child{reinterpret_cast<HANDLE>(process.id)};
    if (child) WaitForSingleObject(child.get(), INFINITE);
}
