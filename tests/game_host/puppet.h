// A running server whose game module does nothing by itself: the test makes its system calls and owns its memory.
#pragma once

#include <array>
#include <cstring>
#include <string_view>

#include "abi/game.h"
#include "map_writer/scene.h"
#include "support/test_core.h"
#include "vm/syscall_args.h"

class Puppet {
public:
    // Where the module's arrays lie, and the bytes that Put hands out.
    static constexpr int32_t ENTITIES = 0x1000;
    static constexpr int32_t ENTITY_SIZE = 800;
    static constexpr int32_t CLIENTS = 0xd0000;
    static constexpr int32_t CLIENT_SIZE = 512;
    static constexpr int32_t SCRATCH = 0xe0000;

    // `mainBody` is the assembly of the module's entry, without its return.
    explicit Puppet(const mapScene_t& scene, std::string_view mainBody = "const 0", vmInterpret_t mode = VMI_COMPILED);
    ~Puppet();

    // Starts the map anew, and locates all entities.
    void StartMap();

    intptr_t Call(gameSyscall_t call, std::span<const int32_t> arguments);
    intptr_t Call(gameSyscall_t call, std::initializer_list<int32_t> arguments = {}) {
        return Call(call, std::span{arguments.begin(), arguments.size()});
    }

    int32_t DataSize() const { return static_cast<int32_t>(VM_DataSize(*vm_)); }

    template <class T>
    T& At(int32_t address) {
        return *static_cast<T*>(VM_ArgToPointer(*vm_, address));
    }

    // Copies the record or text into the module's memory, and returns its address there.
    int32_t Put(const auto& record) { return PutBytes(Bytes_OfRecord(record)); }

    static int32_t EntityAddress(int number) { return ENTITIES + number * ENTITY_SIZE; }
    sharedEntity_t& Entity(int number) { return At<sharedEntity_t>(EntityAddress(number)); }

    // Links a box with CONTENTS_BODY and no owner.
    sharedEntity_t& LinkBox(int number, vector3_t origin, const bounds_t& box);

private:
    int32_t PutBytes(std::span<const uint8_t> bytes);

    TestCore core_;
    vm_t* vm_ = nullptr;
    int32_t scratch_ = SCRATCH;
};
