// Dynamic libraries and child processes.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/files.h"
#include "platform/linux/system/native_path.h"
#include "platform/shared/system/loader.h"

const char* Sys_NativeModuleSuffix() {
    return "x86_64.so";
}

void* Sys_OpenLibrary(const std::string& path) {
    const bool hasDirectory = path.find_first_of("/\\") != std::string::npos;
    // A bare name is passed on unchanged, so that dlopen searches the system's library folders.
    // RTLD_NOW makes missing functions fail here and not at their first call.
    return dlopen((hasDirectory ? Sys_NativePath(path) : path).c_str(), RTLD_NOW);
}

void* Sys_FindSymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void Sys_CloseLibrary(void* library) {
    dlclose(library);
}

std::optional<childProcess_t> Sys_StartProcess(std::span<const std::string> arguments, const std::string& logPath) {
    const stream_t log = Sys_OpenFile(logPath, "wb");
    int ends[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the child. If it inherited the writing
    // end, it would never see its input end.
    if (arguments.empty() || !log || pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    // Closes our copy of the reading end on return, leaving the child's as the one that keeps the
    // pipe alive.
    const stream_t output{fdopen(ends[0], "rb")};
    stream_t input{fdopen(ends[1], "wb")};

    // A child that ends early must fail our writes, not end us.
    std::signal(SIGPIPE, SIG_IGN);

    // The engine's paths may be among the arguments.
    std::vector<std::string> nativeArguments;
    for (const std::string& argument : arguments) {
        nativeArguments.push_back(argument.find('\\') == std::string::npos ? argument : Sys_NativePath(argument));
    }
    std::vector<char*> argv;
    argv.reserve(nativeArguments.size() + 1);
    // Pointers are taken only once `nativeArguments` is full, because a growing vector may move
    // its strings.
    for (std::string& argument : nativeArguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lack the close-on-exec flag, so they survive into the program.
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(log.get()), STDERR_FILENO);
    pid_t id = 0;
    const int error = posix_spawnp(&id, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    if (error != 0) return std::nullopt;
    return childProcess_t{std::move(input), id};
}

void Sys_FinishProcess(childProcess_t process) {
    // Must come before the wait: a child that reads to the end of its input would otherwise never
    // finish.
    process.input.reset();
    while (waitpid(static_cast<pid_t>(process.id), nullptr, 0) < 0 && errno == EINTR) continue;
}
