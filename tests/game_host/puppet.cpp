/*
 * Builds a module from assembly and a map from a scene, starts a server on them, and then lets the
 * test act as the module. StartMap sets vm_ and tells the server where entities and clients lie,
 * so Call, At and Put depend on it. Addresses from Put hold until the next StartMap, which hands
 * out the same bytes again. System calls go straight to SV_GameSyscall, so their errors reach the
 * caller.
 */
#include "game_host/puppet.h"

#include <algorithm>

#include "base/scalar.h"
#include "base/text.h"
#include "bytecode/assembler.h"
#include "collision/collision.h"
#include "common/hooks.h"
#include "map_writer/map_writer.h"
#include "server/game.h"
#include "server/level.h"
#include "server/server.h"
#include "server/world.h"

Puppet::Puppet(const mapScene_t& scene, std::string_view mainBody, vmInterpret_t mode)
    : core_{Str_Format("+set dedicated 1 +set vm_game %i", mode)} {
    const std::string source = "bss 0xe8000; proc main 16; " + std::string{mainBody} + "; return; endproc";
    core_.AddFile("vm/yagame.yvm", Image_Write(Asm_Assemble(source)));
    core_.AddFile("maps/test.bsp", MapWriter_Write(scene));

    com_hooks.forgetHunkUsers = VM_FreeAll;
    VM_Init();
    SV_Init();
    StartMap();
}

Puppet::~Puppet() {
    // The server goes first, because its shutdown still runs code in the module.
    SV_Shutdown("the test is over");
    VM_FreeAll();
    CM_ClearMap();
}

void Puppet::StartMap() {
    SV_SpawnMap("test", true);
    vm_ = VM_Create(VM_GAME, SV_GameSyscall, VMI_BYTECODE);
    scratch_ = SCRATCH;
    Call(gameSyscall_t::trap_LocateGameData, {ENTITIES, MAX_GAME_ENTITIES, ENTITY_SIZE, CLIENTS, CLIENT_SIZE});
    Test_TakeOutput();
}

intptr_t Puppet::Call(gameSyscall_t call, std::span<const int32_t> arguments) {
    // Words after the arguments stay 0, so an argument left out reads as 0; at most SYSCALL_WORDS
    // - 1 fit.
    std::array<intptr_t, SYSCALL_WORDS> words = {static_cast<int32_t>(call)};
    std::ranges::copy(arguments, words.begin() + 1);
    return SV_GameSyscall({*vm_, words});
}

int32_t Puppet::PutBytes(std::span<const uint8_t> bytes) {
    const int32_t address = scratch_;
    std::ranges::copy(bytes, &At<uint8_t>(address));
    // Keeps the next address a multiple of 4: 13 bytes take up 16.
    scratch_ += static_cast<int32_t>(Math_RoundUp(bytes.size(), sizeof(int32_t)));
    return address;
}

sharedEntity_t& Puppet::LinkBox(int number, vector3_t origin, const bounds_t& box) {
    sharedEntity_t& entity = Entity(number);
    entity.s.number = number;
    entity.r.mins = box.mins;
    entity.r.maxs = box.maxs;
    entity.r.contents = CONTENTS_BODY;
    entity.r.currentOrigin = origin;
    entity.r.ownerNum = ENTITY_NONE;
    SV_LinkEntity(entity);
    return entity;
}
