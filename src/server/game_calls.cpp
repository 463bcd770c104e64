// The game module's system calls that reach the server. Those that every module has are in vm/shared_calls.h.
#include <algorithm>
#include <optional>

#include "base/error.h"
#include "base/parse.h"
#include "botlib/source_calls.h"
#include "collision/collision.h"
#include "common/cvar.h"
#include "server/bot_calls.h"
#include "server/bots.h"
#include "server/clients.h"
#include "server/configstrings.h"
#include "server/game.h"
#include "server/state.h"
#include "server/world.h"
#include "vm/shared_calls.h"

namespace {

using enum gameSyscall_t;
using answer_t = std::optional<intptr_t>;

constexpr int ALL_CLIENTS = -1;

// ALL_CLIENTS finds no client, and the null pointer then stands for everybody. Another number
// without a client must stop here, or its text would go to everyone. The text is passed through
// "%s" so that percent signs in it are not taken as formats.
void SendServerCommand(int clientNum, const char* text) {
    client_t* client = SV_FindClient(clientNum);
    if (client || clientNum == ALL_CLIENTS) SV_SendReliableCommand(client, "%s", text);
}

void SV_GetServerinfo(std::span<char> buffer) {
    if (buffer.empty()) Com_Error(ERROR_DROP, "SV_GetServerinfo: bufferSize == %i", 0);
    // While a level loads, the configstring doesn't hold the new values yet, as OpenLevel
    // publishes them just before it sets SS_GAME. Until then the answer is built from the
    // variables.
    const char* published = sv.state == SS_GAME ? sv.configstrings[CFG_SERVERINFO] : nullptr;
    Y_strncpyz(buffer, published ? published : Cvar_InfoString(CVAR_SERVERINFO));
}

// There is no command to hand back for a number without a client, so this is a drop error, whereas
// trap_DropClient and trap_BotUserCommand ignore such a number.
usercmd_t SV_GetUsercmd(int clientNum) {
    const client_t* client = SV_FindClient(clientNum);
    if (!client) Com_Error(ERROR_DROP, "SV_GetUsercmd: bad clientNum:%i", clientNum);
    return client->lastUsercmd;
}

// Tells whether the key is known, and writes its value as decimal text. With an empty buffer a
// known key still answers true, but nothing is written.
bool GetValue(std::span<char> buffer, const char* key) {
    if (!Str_EqualNoCase(key, "SVF_SELF_PORTAL2_Y3E")) return false;
    if (!buffer.empty()) Com_sprintf(buffer, "%i", SVF_SELF_PORTAL2_Y3E);
    return true;
}

// An empty answer means that the call belongs to another group, and SV_GameSyscall goes on to the
// next one. Calls without a result must therefore return 0 and not {}, or they would end up as a
// bad trap.
answer_t ServeClients(gameSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    case trap_DropClient:
        if (client_t* client = SV_FindClient(args.Int(1))) SV_DropPlayer(*client, args.OptionalText(2));
        return 0;
    case trap_SendServerCommand: SendServerCommand(args.Int(1), args.Text(2)); return 0;
    case trap_SetConfigstring: SV_SetConfigstring(args.Int(1), args.OptionalText(2)); return 0;
    case trap_GetConfigstring: SV_GetConfigstring(args.Int(1), args.Buffer(2)); return 0;
    case trap_GetUserinfo: SV_GetUserinfo(args.Int(1), args.Buffer(2)); return 0;
    case trap_SetUserinfo: SV_SetUserinfo(args.Int(1), args.OptionalText(2)); return 0;
    case trap_GetServerinfo: SV_GetServerinfo(args.Buffer(1)); return 0;
    case trap_GetUsercmd: args.Out<usercmd_t>(2) = SV_GetUsercmd(args.Int(1)); return 0;
    case trap_GetValue: return GetValue(args.Buffer(1), args.Text(3));
    default: return {};
    }
}

// The reference leads into the module's own memory, so what SV_SetBrushModel writes to the entity
// is seen by the module.
sharedEntity_t& EntityArgument(const SyscallArgs& args) {
    if (args.IsNull(1)) Com_Error(ERROR_DROP, "SV_SvEntityForGentity: bad gEnt");
    return args.Out<sharedEntity_t>(1);
}

// The two corners are neighbouring arguments, and a null one counts as the zero vector. With both
// null the box shrinks to a point.
bounds_t BoxArgument(const SyscallArgs& args, int index) {
    return {args.InOr<vector3_t>(index, {}), args.InOr<vector3_t>(index + 1, {})};
}

void SV_SetBrushModel(sharedEntity_t& entity, const char* name) {
    if (!name) Com_Error(ERROR_DROP, "SV_SetBrushModel: NULL");
    if (name[0] != '*') Com_Error(ERROR_DROP, "SV_SetBrushModel: %s isn't a brush model", name);

    // The number after the star picks the inline model: "*3" gives model 3 of the loaded map.
    entity.s.modelindex = Str_ToInt(name + 1);
    const bounds_t bounds = CM_ModelBounds(CM_InlineModel(entity.s.modelindex));
    entity.r.mins = bounds.mins;
    entity.r.maxs = bounds.maxs;
    entity.r.bmodel = true;
    entity.r.contents = MASK_ALL;
    // Linking comes last, so that the entity enters the world with its new box and contents.
    SV_LinkEntity(entity);
}

void AdjustAreaPortalState(const sharedEntity_t& door, bool open) {
    // The two areas come from the server's own record of the entity, not from the module's.
    const svEntity_t& link = SV_SvEntityForGentity(door);
    CM_AdjustAreaPortalState(link.areanum, link.areanum2, open);
}

// Argument 1 receives the result, 2 and 5 are the ends of the sweep, 3 and 4 the box, 6 the entity
// number for SV_Trace and 7 the contents mask.
void Trace(const SyscallArgs& args, bool capsule) {
    const sweepClip_t sweep = {args.In<vector3_t>(2), args.In<vector3_t>(5), BoxArgument(args, 3), args.Int(7),
                               capsule};
    args.Out<trace_t>(1) = SV_Trace(sweep, args.Int(6));
}

bool EntityContact(const SyscallArgs& args, bool capsule) {
    const sharedEntity_t& entity = args.Out<sharedEntity_t>(3);
    // The sweep has no length: both ends are zero and the box already stands in world coordinates.
    // `startsolid` then says whether the box overlaps the entity where it is now.
    const trace_t trace = CM_TransformedBoxTrace({}, {}, BoxArgument(args, 1), SV_EntityClipHandle(entity), MASK_ALL,
                                                 entity.r.currentOrigin, entity.r.currentAngles, capsule);
    return trace.startsolid;
}

bool GetEntityToken(std::span<char> buffer) {
    const char* token = Parse_NextToken(sv.entityParsePoint);
    // The whole buffer is cleared first, so nothing of a longer token from an earlier call stays
    // behind the new one.
    std::ranges::fill(buffer, '\0');
    if (!buffer.empty()) Y_strncpyz(buffer, token);
    // False only when the text is used up and the token is empty. A last token that ends the text
    // still counts, and an empty token in the middle of the text doesn't stop the module's
    // reading.
    return sv.entityParsePoint || token[0] != '\0';
}

answer_t ServeWorld(gameSyscall_t call, const SyscallArgs& args) {
    const auto point = [&args](int index) { return args.In<vector3_t>(index); };

    switch (call) {
    case trap_LocateGameData: SV_LocateGameData(args); return 0;
    case trap_GetEntityToken: return GetEntityToken(args.Buffer(1));
    case trap_SetBrushModel: SV_SetBrushModel(EntityArgument(args), args.OptionalText(2)); return 0;
    case trap_LinkEntity: SV_LinkEntity(EntityArgument(args)); return 0;
    case trap_UnlinkEntity: SV_UnlinkEntity(EntityArgument(args)); return 0;

    case trap_Trace: Trace(args, false); return 0;
    case trap_TraceCapsule: Trace(args, true); return 0;
    case trap_EntityContact: return EntityContact(args, false);
    case trap_EntityContactCapsule: return EntityContact(args, true);
    case trap_PointContents: return SV_PointContents(point(1), args.Int(2));
    // The list is argument 3 and its length argument 4; the array is taken at that length, which
    // bounds what SV_AreaEntities can fill. trap_DebugPolygonCreate has them the other way round,
    // with the count in front.
    case trap_EntitiesInBox: return SV_AreaEntities({point(1), point(2)}, args.Array<int32_t>(3, args.Int(4)));

    case trap_InPVS: return SV_InPVS(point(1), point(2));
    case trap_InPVSIgnorePortals: return SV_InPVSIgnorePortals(point(1), point(2));
    case trap_AdjustAreaPortalState: AdjustAreaPortalState(EntityArgument(args), args.Bool(2)); return 0;
    case trap_AreasConnected: return CM_AreasConnected(args.Int(1), args.Int(2));
    default: return {};
    }
}

answer_t ServeBotSlots(gameSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    case trap_BotAllocateClient: return SV_BotAllocateClient();
    case trap_BotFreeClient: SV_BotFreeClient(args.Int(1)); return 0;
    case trap_BotGetSnapshotEntity: return SV_BotGetSnapshotEntity(args.Int(1), args.Int(2));
    case trap_BotGetServerCommand: return SV_BotGetServerCommand(args.Int(1), args.Buffer(2));
    case trap_BotUserCommand:
        // A number without a client is passed over, and the command is then not even read from the
        // module's memory.
        if (client_t* client = SV_FindClient(args.Int(1))) SV_RunUserCommand(*client, args.In<usercmd_t>(2));
        return 0;
    case trap_DebugPolygonCreate: return SV_BotDebugPolygonCreate(args.Int(1), args.Array<vector3_t>(3, args.Int(2)));
    case trap_DebugPolygonDelete: SV_BotDebugPolygonDelete(args.Int(1)); return 0;
    default: return {};
    }
}

}  // namespace

// Offers the call to one group after another, and the first answer wins. What counts is that there
// is an answer, not its value, so a 0 ends the search too. A number that no group knows, nor the
// shared and source calls after them, is a drop error.
intptr_t SV_GameSyscall(const SyscallArgs& args) {
    const gameSyscall_t call{args.Number()};
    for (const auto serve : {ServeWorld, ServeClients, ServeBotSlots, SV_BotLibraryCall, SV_BotNavigationCall,
                             SV_BotCharacterCall, SV_BotActionCall, SV_BotGoalCall, SV_BotMovementCall})
        if (const answer_t answer = serve(call, args)) return *answer;

    if (const answer_t answer = VM_SharedSystemCall(args)) return *answer;
    if (const answer_t answer = BotLib_SourceCall<gameSyscall_t>(args)) return *answer;
    Com_Error(ERROR_DROP, "Bad game system trap: %ld", long{args.Number()});
}
