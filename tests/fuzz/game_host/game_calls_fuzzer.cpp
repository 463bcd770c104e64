// A hostile game module. The input is a list of its system calls, and is also laid over its memory.
#include <algorithm>

#include "base/byte_reader.h"
#include "course/course.h"
#include "fuzz/fuzzer.h"
#include "game_host/puppet.h"
#include "server/server.h"

namespace {

using enum gameSyscall_t;

constexpr size_t MAX_INPUT = 0x4000;
constexpr int FRAME_MSEC = 50;

struct call_t {
    gameSyscall_t number;
    int32_t arguments[SYSCALL_WORDS - 1];
};

// Running console text and writing files are a module's right, and would wreck the run.
bool ChangesTheHost(gameSyscall_t number) {
    return number == trap_SendConsoleCommand || number == trap_FS_FOpenFile || number == trap_Cvar_Set ||
           number == trap_Cvar_Register;
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    constexpr int32_t HERE = Puppet::ENTITIES;
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t number = 0; number <= static_cast<int32_t>(trap_GetValue); ++number) {
        const call_t calls[] = {
            {trap_LinkEntity, {HERE + Puppet::ENTITY_SIZE}},
            {trap_BotAllocateClient},
            {gameSyscall_t{number}, {HERE, HERE, HERE, HERE, HERE, HERE, -1, HERE, HERE, HERE, HERE, HERE, HERE}},
            {gameSyscall_t{number}, {0, HERE, 64, HERE, 64}},
            {gameSyscall_t{number}, {HERE, 64, HERE, HERE, 516}},
        };
        Bytes_AppendRecord(seeds.emplace_back(), calls);
    }
    return seeds;
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static Puppet game{Course_Scene()};
    input = input.first(std::min(input.size(), MAX_INPUT));
    std::ranges::copy(input, &game.At<uint8_t>(Puppet::ENTITIES));

    for (const call_t call : RecordView<call_t>{input}) {
        if (ChangesTheHost(call.number)) continue;
        const auto error = Test_Catch([&] { game.Call(call.number, call.arguments); });
        if (error && error->code == ERROR_FATAL) throw *error;
    }

    // What the calls have left behind must not harm the server's own work.
    Test_Catch([] { SV_Frame(FRAME_MSEC); });
    game.Call(trap_BotFreeClient, {0});
    game.StartMap();
}
