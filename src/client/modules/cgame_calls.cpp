// The system calls of the client-game module.
#include "base/error.h"
#include "botlib/source_calls.h"
#include "client/cinematics/calls.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/modules/common_calls.h"
#include "client/modules/modules.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "client/trigger_view.h"
#include "collision/collision.h"
#include "common/keys.h"
#include "sound/sound.h"
#include "vm/shared_calls.h"

namespace {

using enum cgameSyscall_t;

// Pairs names with call numbers, for the module to look up through trap_GetValue. An entry is a
// promise: something that CL_CGameSystemCalls tries must answer that number.
constexpr extensionCall_t EXTENSIONS[] = {
    {"trap_R_AddRefEntityToScene2", static_cast<int32_t>(trap_R_AddRefEntityToScene2)},
    {"trap_R_ForceFixedDLights", static_cast<int32_t>(trap_R_ForceFixedDLights)},
    {"trap_R_AddLinearLightToScene_Y3E", static_cast<int32_t>(trap_R_AddLinearLightToScene_Y3E)},
    {"trap_IsRecordingDemo", static_cast<int32_t>(trap_IsRecordingDemo)},
};

vector3_t Vector(const SyscallArgs& args, int index) {
    return args.In<vector3_t>(index);
}

// Two arguments, of which a null one is the origin.
bounds_t Box(const SyscallArgs& args, int index) {
    // Takes the corners from `index` and the argument after it: Box(args, 4) uses 4 and 5, and
    // Trace goes on with 6. With both null the box is a point.
    return {args.InOr<vector3_t>(index, {}), args.InOr<vector3_t>(index + 1, {})};
}

// Box and capsule calls share one layout of arguments and differ in the flag alone. The assignment
// evaluates its right side first, so the inputs are read before the result is written, even if the
// module lets the two overlap.
void Trace(const SyscallArgs& args, bool capsule) {
    args.Out<trace_t>(1) =
        CM_BoxTrace(Vector(args, 2), Vector(args, 3), Box(args, 4), args.Int(6), args.Int(7), capsule);
}

// Arguments 1 to 7 are laid out as for Trace; 8 and 9 add the vectors that place the model.
void TransformedTrace(const SyscallArgs& args, bool capsule) {
    args.Out<trace_t>(1) = CM_TransformedBoxTrace(Vector(args, 2), Vector(args, 3), Box(args, 4), args.Int(6),
                                                  args.Int(7), Vector(args, 8), Vector(args, 9), capsule);
}

// Each array takes its length from the argument right before it: 1 for 2, 4 for 5 and 6 for 7.
int ProjectMark(const SyscallArgs& args) {
    return re.RE_ProjectMark(args.Array<vector3_t>(2, args.Int(1)), Vector(args, 3),
                             args.Array<vector3_t>(5, args.Int(4)), args.Array<markFragment_t>(7, args.Int(6)));
}

bool SampleLight(const SyscallArgs& args) {
    const std::optional<lightSample_t> light = re.RE_SampleLightGrid(Vector(args, 1));
    // Without a sample the three outputs are not written, and the module must go by the result.
    if (!light) return false;

    args.Out<vector3_t>(2) = light->ambient;
    args.Out<vector3_t>(3) = light->directed;
    args.Out<vector3_t>(4) = light->direction;
    return true;
}

// An empty result means that the call is not one of this group, and lets CL_CGameSystemCalls go on
// searching. A call that is handled but has nothing to report must therefore end in 0. The groups
// below follow the same rule.
callResult_t GameCall(cgameSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    // The module gets a copy, texts and offsets alike, so a later "cs" command does not show in it
    // until the module asks again.
    case trap_GetGameState: args.Out<gameState_t>(1) = cl.gameState; break;
    case trap_GetCurrentSnapshotNumber:
        args.Out<int32_t>(1) = cl.snap.messageNum;
        args.Out<int32_t>(2) = cl.snap.serverTime;
        break;
    case trap_GetSnapshot: return CL_GetSnapshot(args.Int(1), args.Out<cgSnapshot_t>(2));
    case trap_GetServerCommand: return CL_GetServerCommand(args.Int(1));
    case trap_GetCurrentCmdNumber: return cl.commandNumber;
    case trap_GetUserCmd: return CL_GetUserCmd(args.Int(1), args.Out<usercmd_t>(2));
    case trap_SetUserCmdValue:
        cl.moduleCommandValue = args.Int(1);
        cl.moduleSensitivity = args.Float(2);
        break;
    case trap_SendClientCommand: CL_AddReliableCommand(args.Text(1)); break;
    case trap_IsRecordingDemo: return connection.recording.active;
    case trap_Key_GetKey: return Key_KeyForBinding(args.OptionalText(1));
    case trap_GetValue: return CL_Call_GetValue(args, EXTENSIONS);
    default: return std::nullopt;
    }
    return 0;
}

callResult_t CollisionCall(cgameSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    case trap_CM_LoadMap:
        CM_LoadMap(args.Text(1), true);
        // Must follow CM_LoadMap, so that it works on the new map.
        CL_BuildTriggerVis();
        break;
    case trap_CM_NumInlineModels: return CM_NumInlineModels();
    case trap_CM_InlineModel: return CM_InlineModel(args.Int(1));
    case trap_CM_TempBoxModel: return CM_TempBoxModel({Vector(args, 1), Vector(args, 2)}, false);
    case trap_CM_TempCapsuleModel: return CM_TempBoxModel({Vector(args, 1), Vector(args, 2)}, true);
    case trap_CM_PointContents: return CM_PointContents(Vector(args, 1), args.Int(2));
    case trap_CM_TransformedPointContents:
        return CM_TransformedPointContents(Vector(args, 1), args.Int(2), Vector(args, 3), Vector(args, 4));
    case trap_CM_BoxTrace: Trace(args, false); break;
    case trap_CM_CapsuleTrace: Trace(args, true); break;
    case trap_CM_TransformedBoxTrace: TransformedTrace(args, false); break;
    case trap_CM_TransformedCapsuleTrace: TransformedTrace(args, true); break;
    default: return std::nullopt;
    }
    return 0;
}

callResult_t SoundCall(cgameSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    case trap_S_StartSound:
        // The position may be null here and is passed on as absent. The other vectors of this
        // group have no such fallback.
        S_Front_StartSound(args.Optional<vector3_t>(1), args.Int(2), args.Int(3), args.Int(4));
        break;
    case trap_S_ClearLoopingSounds: S_Front_ClearLoopingSounds(args.Bool(1)); break;
    case trap_S_AddLoopingSound:
        S_Front_AddLoopingSound(args.Int(1), Vector(args, 2), Vector(args, 3), args.Int(4));
        break;
    case trap_S_AddRealLoopingSound:
        S_Front_AddRealLoopingSound(args.Int(1), Vector(args, 2), Vector(args, 3), args.Int(4));
        break;
    case trap_S_StopLoopingSound: S_Front_StopLoopingSound(args.Int(1)); break;
    case trap_S_UpdateEntityPosition: S_Front_UpdateEntityPosition(args.Int(1), Vector(args, 2)); break;
    case trap_S_Respatialize:
        S_Front_Respatialize(args.Int(1), Vector(args, 2), args.In<axis_t>(3), args.Bool(4));
        break;
    default: return std::nullopt;
    }
    return 0;
}

callResult_t RendererCall(cgameSyscall_t call, const SyscallArgs& args) {
    switch (call) {
    case trap_R_AddPolysToScene: CL_Call_AddPolys(args, args.Int(4)); break;
    case trap_R_AddAdditiveLightToScene: CL_Call_AddLight(args, true); break;
    case trap_R_RenderScene:
        // Must come before R_RenderScene, which draws what has been added to the scene so far.
        CL_AddTriggerVisToScene();
        re.R_RenderScene(args.In<sceneDef_t>(1));
        break;
    case trap_GetGlconfig: args.Out<video_config_t>(1) = cls.display.config; break;
    case trap_R_LoadWorldMap: re.RE_LoadWorldMap(args.Text(1)); break;
    case trap_R_RegisterShader: return re.RE_RegisterShader(args.Text(1));
    case trap_R_LerpTag: return CL_Call_LerpTag(args);
    case trap_R_LightForPoint: return SampleLight(args);
    case trap_R_inPVS: return re.RE_PointInPVS(Vector(args, 1), Vector(args, 2));
    case trap_CM_MarkFragments: return ProjectMark(args);
    case trap_GetEntityToken: return re.RE_NextEntityToken(args.Buffer(1));
    // Registers r_dlightMode again, with 1 as its default and 1 to 2 as its range, which leaves
    // out 0.
    case trap_R_ForceFixedDLights: Cvar_GetInteger("r_dlightMode", "1", 0, "1", "2"); break;
    default: return std::nullopt;
    }
    return 0;
}

}  // namespace

intptr_t CL_CGameSystemCalls(const SyscallArgs& args) {
    const auto call = static_cast<cgameSyscall_t>(args.Number());
    // The groups are tried in this order and the first to answer wins, so a number handled twice
    // goes to the earlier one. The list needs one type for its elements, hence a new group must
    // have the same signature.
    for (const auto group : {CL_CommonCall<cgameSyscall_t>, CollisionCall, GameCall, SoundCall, RendererCall,
                             CL_CinematicCall<cgameSyscall_t>}) {
        // Asks whether there is a result, not whether it is nonzero. For trap_S_StopLoopingSound,
        // CollisionCall and GameCall return nothing, SoundCall returns 0, and that 0 goes back to
        // the module.
        if (const callResult_t result = group(call, args)) return *result;
    }
    if (const callResult_t result = VM_SharedSystemCall(args)) return *result;
    if (const callResult_t result = BotLib_SourceCall<cgameSyscall_t>(args)) return *result;
    // Reached when nothing has answered. Com_Error does not return, so no value follows.
    Com_Error(ERROR_DROP, "Bad cgame system trap: %ld", long{args.Number()});
}
