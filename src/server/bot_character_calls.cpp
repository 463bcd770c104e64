/*
 * Unpacks the game module's calls on bot characters, chat and weapons into typed arguments, passes
 * them to the bot library and gives the answer back as an integer. The helpers deal with arguments
 * that need more than a plain read: an inventory and a text edited in place are limited by the
 * module's memory, chat variables are gathered from a run of arguments, and a count is bounded
 * before it sizes an array. A call without a result answers 0, while an empty optional means that
 * the call was not handled.
 */
#include <algorithm>
#include <cstring>

#include "botlib/botlib.h"
#include "server/bot_calls.h"
#include "server/bots.h"
#include "vm/module.h"

namespace {

using enum gameSyscall_t;

// The module passes its inventory without a size: it has a slot for each kind of item.
constexpr int64_t INVENTORY_SIZE = 256;

// As much of the inventory as lies inside the module's memory.
botInventory_t Inventory(const SyscallArgs& args, int index) {
    const vm_t& vm = args.Module();
    int64_t count = INVENTORY_SIZE;
    // A native module is not measured against the mask and keeps the full count.
    if (vm.mode != VMI_NATIVE) {
        const uint64_t address = static_cast<uint32_t>(args.Word(index));
        // The comparison comes first because the subtraction is unsigned and would wrap for an
        // address past the mask. With 400 bytes left up to the mask the count is 100; from 1024
        // bytes on it stays at 256.
        count = address < vm.dataMask ? std::min<int64_t>(count, (vm.dataMask - address) / sizeof(int32_t)) : 0;
    }
    return args.Array<const int32_t>(index, count);
}

// A text that the call changes in place. It may grow to a whole chat message where the module has the room.
std::span<char> ChatText(const SyscallArgs& args, int index) {
    const int64_t length = std::strlen(args.Text(index));
    const vm_t& vm = args.Module();
    // At least the text with its terminator, even when that is longer than a chat message. This
    // also keeps the upper bound of the clamp below from falling under its lower one, which
    // std::clamp requires.
    int64_t room = std::max<int64_t>(length + 1, MAX_MESSAGE_SIZE);
    if (vm.mode != VMI_NATIVE) {
        const uint64_t address = static_cast<uint32_t>(args.Word(index));
        // An address past the mask gives a negative distance once cast, which the clamp raises to
        // the text's length and terminator.
        room = std::clamp<int64_t>(static_cast<int64_t>(vm.dataMask - address), length + 1, room);
    }
    return args.Array<char>(index, room);
}

// Each variable has its own argument, from `first` on, so the caller must know where the run
// starts in its call.
chatVariables_t Variables(const SyscallArgs& args, int first) {
    chatVariables_t variables;
    for (int i = 0; i < MAX_MATCH_VARIABLES; ++i) variables[i] = args.OptionalText(first + i);
    return variables;
}

int GeneticSelection(const SyscallArgs& args) {
    // One more than the limit is enough to be refused.
    const int count = std::clamp(args.Int(1), 0, GENETIC_MAX_RANKINGS + 1);
    return SV_BotLibrary().GeneticParentsAndChildSelection(args.Array<const float>(2, count), args.Out<int32_t>(3),
                                                           args.Out<int32_t>(4), args.Out<int32_t>(5));
}

}  // namespace

std::optional<intptr_t> SV_BotCharacterCall(gameSyscall_t call, const SyscallArgs& args) {
    const botlib_api_t& library = SV_BotLibrary();
    switch (call) {
    case trap_BotLoadCharacterAtSkill: return library.BotLoadCharacterAtSkill(args.Text(1), args.Float(2));
    case trap_BotReleaseCharacter: library.BotReleaseCharacter(args.Int(1)); return 0;
    case trap_BotCharacteristicAsFloat:
        // As a plain integer answer 0.7 would become 0, so both float queries go through
        // VM_FloatResult.
        return VM_FloatResult(library.BotCharacteristicAsFloat(args.Int(1), args.Int(2)));
    case trap_BotCharacteristicClampedFloat:
        return VM_FloatResult(
            library.BotCharacteristicClampedFloat(args.Int(1), args.Int(2), args.Float(3), args.Float(4)));
    case trap_BotCharacteristicAsInteger: return library.BotCharacteristicAsInteger(args.Int(1), args.Int(2));
    case trap_BotCharacteristicClampedInteger:
        return library.BotCharacteristicClampedInteger(args.Int(1), args.Int(2), args.Int(3), args.Int(4));
    case trap_BotCharacteristicAsString:
        library.BotCharacteristicAsString(args.Int(1), args.Int(2), args.Buffer(3));
        return 0;

    case trap_BotCreateChatState: return library.BotCreateChatState();
    case trap_BotDestroyChatState: library.BotDestroyChatState(args.Int(1)); return 0;
    case trap_BotAppendConsoleMessage:
        library.BotAppendConsoleMessage(args.Int(1), args.Int(2), args.Text(3));
        return 0;
    case trap_BotDeleteConsoleMessage: library.BotDeleteConsoleMessage(args.Int(1), args.Int(2)); return 0;
    case trap_BotPeekConsoleMessage:
        return library.BotPeekConsoleMessage(args.Int(1), args.Out<bot_consolemessage_t>(2));
    case trap_BotCountConsoleMessages: return library.BotCountConsoleMessages(args.Int(1));
    case trap_BotPickInitialChat:
        library.BotPickInitialChat(args.Int(1), args.Text(2), args.Int(3), Variables(args, 4));
        return 0;
    case trap_BotCountInitialChats: return library.BotCountInitialChats(args.Int(1), args.Text(2));
    case trap_BotPickReplyChat:
        // The variables start at argument 5, one later than for BotPickInitialChat, because this
        // call has a second number before them.
        return library.BotPickReplyChat(args.Int(1), args.Text(2), args.Int(3), args.Int(4), Variables(args, 5));
    case trap_BotChatMessageLength: return library.BotChatMessageLength(args.Int(1));
    case trap_BotSendChatMessage: library.BotSendChatMessage(args.Int(1), args.Int(2), args.Int(3)); return 0;
    case trap_BotTakeChatMessage: library.BotTakeChatMessage(args.Int(1), args.Buffer(2)); return 0;
    case trap_BotFindSubstring: return library.BotFindSubstring(args.Text(1), args.Text(2), args.Bool(3));
    case trap_BotMatchMessage: return library.BotMatchMessage(args.Text(1), args.Out<bot_match_t>(2), args.Int(3));
    case trap_BotMatchVariable:
        library.BotMatchVariable(args.In<bot_match_t>(1), args.Int(2), args.Buffer(3));
        return 0;
    // The library gets only the start of the text here, while the synonym call below is told the
    // room as well.
    case trap_BotCollapseWhiteSpace: library.BotCollapseWhiteSpace(ChatText(args, 1).data()); return 0;
    case trap_BotNormalizeSynonyms: library.BotNormalizeSynonyms(ChatText(args, 1), args.Int(2)); return 0;
    case trap_BotLoadInitialChats: return library.BotLoadInitialChats(args.Int(1), args.Text(2), args.Text(3));
    case trap_BotSetChatGender: library.BotSetChatGender(args.Int(1), args.Int(2)); return 0;
    case trap_BotSetChatNameAndClient:
        library.BotSetChatNameAndClient(args.Int(1), args.Text(2), args.Int(3));
        return 0;

    case trap_BotChooseFightWeapon: return library.BotChooseFightWeapon(args.Int(1), Inventory(args, 2));
    case trap_BotCopyWeaponInfo:
        library.BotCopyWeaponInfo(args.Int(1), args.Int(2), args.Out<weaponinfo_t>(3));
        return 0;
    case trap_BotLoadWeaponWeights: return library.BotLoadWeaponWeights(args.Int(1), args.Text(2));
    case trap_BotCreateWeaponState: return library.BotCreateWeaponState();
    case trap_BotDestroyWeaponState: library.BotDestroyWeaponState(args.Int(1)); return 0;
    case trap_BotWeaponStateNoOp: library.BotWeaponStateNoOp(args.Int(1)); return 0;
    case trap_GeneticParentsAndChildSelection: return GeneticSelection(args);
    default: return std::nullopt;
    }
}
