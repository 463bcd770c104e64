/*
 * Turns the arguments of a module's system call into typed values and hands them to the renderer,
 * the sound system or the key code. CL_CommonCall picks most of these functions by call number,
 * while CL_Call_LerpTag and CL_Call_GetValue are called from a module's own switch. Nothing is
 * kept here between calls.
 */
#include "client/modules/common_calls.h"

#include "abi/tag.h"
#include "base/text.h"
#include "client/client.h"
#include "client/input/keys.h"
#include "client/screen/video.h"
#include "sound/sound.h"

namespace {

// A null argument becomes an empty string, since CL_Call_GetValue builds a string_view from the
// result and that may not be made from a null pointer.
const char* TextOrEmpty(const SyscallArgs& args, int index) {
    return args.IsNull(index) ? "" : args.Text(index);
}

// Reads three arguments in a row, so index 3 takes 3, 4 and 5.
vector3_t ColorFrom(const SyscallArgs& args, int index) {
    return {args.Float(index), args.Float(index + 1), args.Float(index + 2)};
}

}  // namespace

void CL_Call_ModelBounds(const SyscallArgs& args) {
    const bounds_t bounds = re.RE_GetModelBounds(args.Int(1));
    args.Out<vector3_t>(2) = bounds.mins;
    args.Out<vector3_t>(3) = bounds.maxs;
}

bool CL_Call_LerpTag(const SyscallArgs& args) {
    return re.RE_InterpolateTag(args.Out<tagOrientation_t>(1), args.Int(2), args.Int(3), args.Int(4), args.Float(5),
                                args.Text(6));
}

// The vertices of all the polygons lie in one array: 4 vertices for each of 3 polygons make 12.
// Multiplying in 64 bits keeps large counts from overflowing, and -4 with -3 stays -4.
void CL_Call_AddPolys(const SyscallArgs& args, int polygonCount) {
    // Two negative counts must not pass for a positive one.
    const int64_t vertexCount = args.Int(2) < 0 ? args.Int(2) : int64_t{args.Int(2)} * polygonCount;
    re.RE_AddPolyToScene(args.Int(1), args.Int(2), args.Array<polyVertex_t>(3, vertexCount));
}

void CL_Call_AddLight(const SyscallArgs& args, bool additive) {
    const auto add = additive ? re.RE_AddAdditiveDlightToScene : re.RE_AddDlightToScene;
    add(args.In<vector3_t>(1), args.Float(2), ColorFrom(args, 3));
}

void CL_Call_AddLinearLight(const SyscallArgs& args) {
    re.RE_AddLinearLightToScene(args.In<vector3_t>(1), args.In<vector3_t>(2), args.Float(3), ColorFrom(args, 4));
}

void CL_Call_DrawStretchPic(const SyscallArgs& args) {
    re.RE_DrawStretchPic(args.Float(1), args.Float(2), args.Float(3), args.Float(4), args.Float(5), args.Float(6),
                         args.Float(7), args.Float(8), args.Int(9));
}

void CL_Call_StartBackgroundTrack(const SyscallArgs& args) {
    S_Front_StartBackgroundTrack(TextOrEmpty(args, 1), TextOrEmpty(args, 2));
}

// No module can close the console.
void CL_Call_SetCatcher(const SyscallArgs& args) {
    Key_SetCatcher(args.Int(1) | (Key_GetCatcher() & CATCH_CONSOLE));
}

// The first name that matches wins, whatever its case. Its number goes out as decimal text;
// without a match the module's buffer is not written.
bool CL_Call_GetValue(const SyscallArgs& args, std::span<const extensionCall_t> extensions) {
    const std::string_view name = TextOrEmpty(args, 3);
    for (const extensionCall_t& extension : extensions) {
        if (Str_EqualNoCase(name, extension.name)) {
            args.CopyText(1, std::to_string(extension.number));
            return true;
        }
    }
    return false;
}
