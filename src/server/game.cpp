/*
 * Owns the single handle to the game module: loads it, restarts it, shuts it down and passes the
 * server's calls into it. GAME_INIT goes out once the old record pointers are cleared and the
 * entity text is rewound. The module reports its arrays through SV_LocateGameData, which checks
 * them against the module's data and stores base, stride and count in `sv`; SV_GameClientNum then
 * turns numbers into records with these.
 */
#include "server/game.h"

#include <algorithm>
#include <utility>

#include "base/error.h"
#include "base/print.h"
#include "botlib/source_calls.h"
#include "collision/collision.h"
#include "common/cvar.h"
#include "common/events.h"
#include "common/state.h"
#include "filesystem/files.h"
#include "server/bots.h"
#include "server/filter.h"
#include "server/server.h"
#include "server/state.h"
#include "server/world.h"
#include "vm/syscall_args.h"

namespace {

vm_t* gameModule = nullptr;

// Nothing may point into the memory of a module that is gone or starts afresh.
void ForgetGameData() {
    sv.gentities = sv.gameClients = nullptr;
    // With a capacity of 0, SV_GentityNum turns every number away until the module has located its
    // data again.
    sv.numEntities = sv.entityCapacity = 0;
    for (client_t& client : svs.clients) client.gentity = nullptr;
}

void SV_CallGameInit(bool restart) {
    // trap_GetEntityToken moves this pointer forward, so a restarted module would find the text
    // used up without the rewind.
    sv.entityParsePoint = CM_EntityString();
    SV_CallGame(GAME_INIT, sv.time, Com_Milliseconds(), restart);
}

void FreeGameModule() {
    // The handle is cleared before VM_Free runs, so SV_HasGameModule already says no while the
    // module is being taken down.
    VM_Free(std::exchange(gameModule, nullptr));
    ForgetGameData();
    FS_VM_CloseLeakedFiles(FS_OWNER_GAME);
    Precomp_FreeModuleSources(VM_GAME);
}

// An array of the module's, as it describes it.
struct locatedArray_t {
    uint8_t* first;
    int32_t stride;
    uint64_t room;  // the bytes from `first` to the end of the module's data

    // The product is taken in 64 bits, so it can't wrap. A negative stride would turn into a huge
    // number here; IsStride has to refuse it first.
    bool Holds(int count) const { return static_cast<uint64_t>(count) * stride <= room; }
};

locatedArray_t Locate(const SyscallArgs& args, int addressIndex, int strideIndex) {
    const vm_t& vm = args.Module();
    const auto address = static_cast<uint64_t>(args.Word(addressIndex));
    // The address is wrapped into the data segment before the rest is measured: with 65536 bytes
    // of data, address 70000 becomes 4464 and leaves 61072. Native modules have no segment to
    // measure, so their room is unlimited.
    const uint64_t room = VM_Mode(vm) == VMI_NATIVE ? UINT64_MAX : VM_DataSize(vm) - address % VM_DataSize(vm);
    // A null or misaligned address gets no room, which makes Holds fail for a positive count.
    const bool isUsable = address != 0 && address % alignof(sharedEntity_t) == 0;
    return {static_cast<uint8_t*>(VM_ArgToPointer(vm, args.Word(addressIndex))), args.Int(strideIndex),
            isUsable ? room : 0};
}

// A stride may exceed `headSize`, since the server only needs its own part at the head of each
// record. It must be a multiple of the alignment, or the second record would be misaligned even
// where the first is not.
bool IsStride(const vm_t& vm, int32_t stride, size_t headSize, int count) {
    const bool fits = VM_Mode(vm) == VMI_NATIVE || int64_t{stride} * count <= VM_DataSize(vm);
    return fits && stride >= static_cast<int32_t>(headSize) && stride % alignof(sharedEntity_t) == 0;
}

}  // namespace

void SV_CreateGameModule() {
    SV_BotReadSwitch();
    ForgetGameData();

    gameModule = VM_Create(VM_GAME, SV_GameSyscall, static_cast<vmInterpret_t>(Cvar_GetIntegerValue("vm_game")));
    if (!gameModule) Com_Error(ERROR_DROP, "VM_Create on game failed");
    SV_CallGameInit(false);
    SV_FilterUpdate();
}

void SV_RestartGameModule() {
    if (!gameModule) return;
    SV_CallGame(GAME_SHUTDOWN, true);

    // The module forgets what it has linked and which files and sources it holds, so they all go too.
    ForgetGameData();
    SV_InitWorldSectors();
    FS_VM_CloseLeakedFiles(FS_OWNER_GAME);
    Precomp_FreeModuleSources(VM_GAME);

    // The handle is null while VM_Restart works, so after a failure SV_ShutdownGameModule finds
    // nothing to call or free.
    gameModule = VM_Restart(std::exchange(gameModule, nullptr));
    if (!gameModule) Com_Error(ERROR_DROP, "VM_Restart on game failed");
    SV_CallGameInit(true);
    SV_FilterUpdate();
}

// A module that fails here is freed all the same: asking it again during the clean-up would end the program.
void SV_ShutdownGameModule() {
    if (!gameModule) return;

    try {
        SV_CallGame(GAME_SHUTDOWN, false);
    } catch (const engineError_t& error) {
        // Fatal errors pass through with the module still in place. Others free it first and then
        // travel on, unless an error is already being handled: then the message is printed and the
        // clean-up continues.
        if (error.code == ERROR_FATAL) throw;
        FreeGameModule();
        if (!com.errorEntered) throw;
        Com_Printf("The game module failed to shut down: %s\n", error.message.c_str());
        return;
    }
    FreeGameModule();
}

bool SV_HasGameModule() {
    return gameModule != nullptr;
}

intptr_t SV_CallGame(gameEntry_t entry, int32_t first, int32_t second, int32_t third) {
    return VM_Call(gameModule, entry, first, second, third);
}

const char* SV_GameClientConnect(int clientNum, bool firstTime, bool isBot) {
    const intptr_t refusal = SV_CallGame(GAME_CLIENT_CONNECT, clientNum, firstTime, isBot);
    return VM_ArgToText(*gameModule, refusal);
}

bool SV_GameCommand() {
    // Only the low 32 bits of the answer count, so leftovers in the upper half of a 64-bit word
    // don't read as true.
    return sv.state == SS_GAME && gameModule && static_cast<int32_t>(SV_CallGame(GAME_CONSOLE_COMMAND)) != 0;
}

bool SV_IsLegacyGame() {
    return gameModule && VM_IsLegacyGame(*gameModule);
}

// All checks come before the first write to `sv`, so a refused call leaves the earlier location
// untouched. Each stride is checked before Holds and the division below rely on it being positive.
void SV_LocateGameData(const SyscallArgs& args) {
    const vm_t& vm = args.Module();
    const int32_t count = args.Int(2);
    const locatedArray_t entities = Locate(args, 1, 3);
    const locatedArray_t clients = Locate(args, 4, 5);

    if (count < 0 || count > MAX_GAME_ENTITIES) Com_Error(ERROR_DROP, "%s: bad entity count %i", __func__, count);
    if (!IsStride(vm, entities.stride, sizeof(sharedEntity_t), count))
        Com_Error(ERROR_DROP, "%s: bad entity size %i", __func__, entities.stride);
    if (!entities.Holds(count)) Com_Error(ERROR_DROP, "%s: entities located out of data segment", __func__);
    if (!IsStride(vm, clients.stride, sizeof(playerState_t), MAX_CLIENTS))
        Com_Error(ERROR_DROP, "%s: bad game client size %i", __func__, clients.stride);
    if (!clients.Holds(MAX_CLIENTS)) Com_Error(ERROR_DROP, "%s: clients located out of data segment", __func__);

    sv.gentities = entities.first;
    sv.gentitySize = entities.stride;
    sv.numEntities = count;
    // The capacity can exceed the count: 61072 bytes of room at a stride of 500 hold 122 records,
    // even if the module has counted only 70 so far. Native modules get MAX_GAME_ENTITIES.
    sv.entityCapacity = static_cast<int>(std::min<uint64_t>(entities.room / entities.stride, MAX_GAME_ENTITIES));
    sv.gameClients = clients.first;
    sv.gameClientSize = clients.stride;
}

playerState_t& SV_GameClientNum(int number) {
    if (!sv.gameClients || number < 0 || number >= MAX_CLIENTS)
        Com_Error(ERROR_DROP, "SV_GameClientNum: bad number %i", number);
    // Steps by the module's record size, not by sizeof(playerState_t): number 3 at a size of 1500
    // lies 4500 bytes in.
    return *reinterpret_cast<playerState_t*>(sv.gameClients + ptrdiff_t{number} * sv.gameClientSize);
}
