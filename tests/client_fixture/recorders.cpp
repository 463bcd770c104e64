/*
 * Takes the place of the renderer and the sound system and draws or plays nothing. Each call is
 * written as a line of text into one shared record, which tests take and compare with what they
 * expect. R_InitRefApi hands the client a table of such functions and keeps the client's imports,
 * so it has to run before a window is opened. The sound functions are linked directly and write to
 * the same record, so the order between picture and sound calls is kept.
 */
#include "client_fixture/recorders.h"

#include <sstream>
#include <utility>

#include "abi/font.h"
#include "abi/tag.h"
#include "abi/video_config.h"
#include "base/text.h"
#include "renderer/renderer.h"
#include "sound/sound.h"

namespace {

// Other shader handles are name lengths such as 14 or 19, so 100 cannot be mistaken for one of
// them.
constexpr refHandle_t CHARACTER_SHADER = 100;

// Lives as long as the program, so what one test leaves here is seen by the next unless it is
// taken or overwritten.
struct {
    std::string calls;
    std::vector<std::string> screen;
    refImports_t imports;
    video_config_t video;

    std::vector<uint8_t> rawPicture;
    std::vector<uint8_t> rawSamples;
    std::optional<soundOutput_t> soundOutput;
    std::array<plane_t, 5> frustum = {};
    std::vector<std::vector<polyVertex_t>> polygons;
} recorded;

// Vectors print without spaces, so each stays one word in a recorded line.
std::ostream& operator<<(std::ostream& stream, vector3_t v) {
    return stream << v.x << ',' << v.y << ',' << v.z;
}

// Returns the length of the name, which serves as a handle that tells the calls apart.
int Note(std::string_view name, const auto&... arguments) {
    // Each argument follows a space, in the stream's default format: a float of 4 prints as 4 and
    // a true bool as 1.
    std::ostringstream line;
    line << name;
    ((line << ' ' << arguments), ...);
    recorded.calls += line.str() + '\n';
    return static_cast<int>(name.size());
}

// The size comes from the console variables, so a test picks it by setting them before the
// renderer starts.
void OpenWindow(video_config_t& config) {
    recorded.video = {"recorder"};
    recorded.video.render_width = Cvar_GetIntegerValue("r_customWidth");
    recorded.video.render_height = Cvar_GetIntegerValue("r_customHeight");
    recorded.video.max_texture_size = 2048;
    // The caller's copy has to be filled first, because the scaling call reads the size from it.
    config = recorded.video;
    recorded.imports.CL_SetScaling(1, config.render_width, config.render_height);
}

// Characters of the console font go into a grid of text that a test can read; any other picture is
// recorded as a call.
void DrawPicture(float x, float y, float width, float height, float s1, float t1, float s2, float t2,
                 refHandle_t shader) {
    if (shader != CHARACTER_SHADER) {
        Note("DrawStretchPic", x, y, width, height, s1, t1, s2, t2, shader);
    } else if (x >= 0 && y >= 0) {
        // Adding a half rounds to the nearest cell, so 15.99 / 16 still gives 1 and not 0.
        const auto row = static_cast<size_t>(y / height + 0.5f);
        const auto column = static_cast<size_t>(x / width + 0.5f);
        // The grid only grows within a frame, and gaps before a character are filled with spaces.
        recorded.screen.resize(std::max(recorded.screen.size(), row + 1));
        recorded.screen[row].resize(std::max(recorded.screen[row].size(), column + 1), ' ');
        // The font picture has 16 by 16 characters. For 'A', t1 is 0.25 and s1 is 0.0625, which
        // gives 64 + 1 = 65.
        recorded.screen[row][column] = static_cast<char>(static_cast<int>(t1 * 256 + s1 * 16));
    }
}

void AddLoading(refExports_t& table) {
    table.RE_Shutdown = [](refShutdownCode_t code) { Note("Shutdown", code); };
    table.RE_BeginLevelLoad = OpenWindow;
    table.RE_EndLevelLoad = [] { Note("EndLevelLoad"); };
    table.RE_AllowVertexLight = [](bool allow) { Note("AllowVertexLight", allow); };
    table.RE_GetVideoConfig = []() -> const video_config_t& { return recorded.video; };
    table.RE_LoadWorldMap = [](const char* name) { Note("LoadWorldMap", name); };
    table.RE_RegisterModel = [](const char* name) { return Note("RegisterModel", name); };
    table.RE_RegisterSkin = [](const char* name) { return Note("RegisterSkin", name); };
    table.RE_RegisterShaderNoMip = [](const char* name) { return Note("RegisterShaderNoMip", name); };
    table.RE_RegisterShader = [](const char* name) {
        // The console font gets its fixed handle without a recorded line.
        return Str_Equal(name, "gfx/2d/bigchars") ? CHARACTER_SHADER : Note("RegisterShader", name);
    };
    table.RE_RegisterFont = [](const char* name, int size, fontData_t& font) {
        // The first number of the font becomes 12, the length of the call's name, and the rest is
        // zero; the caller can thus show that the data reached it.
        font = {{{Note("RegisterFont", name, size)}}};
    };
    table.RE_RemapShader = [](const char* from, const char* to, const char* offset) {
        // A null pointer must not be streamed as text, so it is spelled out.
        Note("RemapShader", from, to, offset ? offset : "null");
    };
}

void AddDrawing(refExports_t& table) {
    // The text of a frame stays readable until the next one begins.
    table.RE_BeginFrame = [](stereoEye_t eye) { Note("BeginFrame", eye), recorded.screen.clear(); };
    table.RE_EndFrame = [](int*, int*) { Note("EndFrame"); };
    table.RE_DropFrameCommands = [] { Note("DropFrameCommands"); };
    table.RE_ApplyBloomNow = [] {};
    table.RE_DrawStretchPic = DrawPicture;
    table.RE_StretchRaw = [](int x, int y, int width, int height, int columns, int rows,
                             std::span<const uint8_t> pixels, int handle, bool dirty) {
        Note("StretchRaw", x, y, width, height, columns, rows, handle, dirty);
        // The pixels belong to the caller, so they are copied; each picture replaces the last.
        recorded.rawPicture.assign(pixels.begin(), pixels.end());
    };
    table.RE_CaptureVideoFrame = [](int width, int height, std::span<uint8_t>, std::span<uint8_t>, bool jpeg) {
        Note("CaptureVideoFrame", width, height, jpeg);
    };
    table.RE_UploadCinematic = [](int columns, int rows, std::span<const uint8_t>, int handle, bool dirty) {
        Note("UploadCinematic", columns, rows, handle, dirty);
    };
    table.RE_SetDrawColor = [](const vector4_t* c) {
        // A null colour is recorded as the bare name, which keeps it distinct from four zeros.
        c ? Note("SetDrawColor", c->x, c->y, c->z, c->w) : Note("SetDrawColor");
    };
    table.RE_BeginScene = [] { Note("BeginScene"); };
    table.R_RenderScene = [](const sceneDef_t& scene) { Note("RenderScene", scene.fovX); };
    table.RE_AddRefEntityToScene = [](const refEntity_t& entity, bool inMsec) {
        // One vector is enough to show that the entity arrived with its fields in place.
        Note("AddEntity", entity.lightPoint, inMsec);
    };
    table.RE_AddPolyToScene = [](refHandle_t shader, int each, std::span<const polyVertex_t> vertexes) {
        // The last number counts the vertexes of all polygons together: five triangles give 3 and
        // 15.
        Note("AddPoly", shader, each, vertexes.size());
        recorded.polygons.emplace_back(vertexes.begin(), vertexes.end());
    };
    table.RE_AddDlightToScene = [](vector3_t at, float size, vector3_t color) { Note("AddLight", at, size, color); };
    table.RE_AddAdditiveDlightToScene = [](vector3_t at, float size, vector3_t color) {
        Note("AddAdditiveLight", at, size, color);
    };
    table.RE_AddLinearLightToScene = [](vector3_t from, vector3_t to, float size, vector3_t color) {
        Note("AddLinearLight", from, to, size, color);
    };
}

void AddQueries(refExports_t& table) {
    // The three results are multiples of the position, so a caller that mixes them up is noticed.
    table.RE_SampleLightGrid = [](vector3_t at) { return std::optional{lightSample_t{at, at * 2, at * 3}}; };
    // The bounds carry the handle: model 5 reaches from -5 to 5 along x.
    table.RE_GetModelBounds = [](refHandle_t model) { return bounds_t{{-1.0f * model, 0, 0}, {1.0f * model, 0, 0}}; };
    table.RE_GetViewFrustum = []() -> std::span<const plane_t, 5> { return recorded.frustum; };
    // The name is never empty, so each point counts as visible.
    table.RE_PointInPVS = [](vector3_t from, vector3_t to) { return Note("PointInPVS", from, to) != 0; };
    table.RE_NextEntityToken = [](std::span<char> buffer) { return Y_strncpyz(buffer, "worldspawn"), true; };
    table.RE_InterpolateTag = [](tagOrientation_t& tag, refHandle_t model, int from, int to, float share,
                                 const char* name) {
        // A fixed origin lets the test see that the tag was copied back to the module.
        tag = {{1, 2, 3}};
        return Note("InterpolateTag", model, from, to, share, name) != 0;
    };
    table.RE_ProjectMark = [](std::span<const vector3_t> polygon, vector3_t projection, std::span<vector3_t> points,
                              std::span<markFragment_t> fragments) {
        // The result is 11, the length of the name, whatever room the spans have; nothing is
        // written to them.
        return Note("ProjectMark", polygon.size(), projection, points.size(), fragments.size());
    };
}

}  // namespace

// Taking the calls also empties the record, so the next check sees only what came after.
std::string Test_TakeCalls() {
    return std::exchange(recorded.calls, {});
}

std::vector<std::string> Test_ScreenText() {
    return recorded.screen;
}

std::vector<uint8_t> Test_RawPicture() {
    return recorded.rawPicture;
}

void Test_SetViewFrustum(const std::array<plane_t, 5>& planes) {
    recorded.frustum = planes;
}

std::vector<std::vector<polyVertex_t>> Test_TakePolygons() {
    return std::exchange(recorded.polygons, {});
}

void Test_SetSoundOutput(std::optional<soundOutput_t> output) {
    recorded.soundOutput = output;
}

std::vector<uint8_t> Test_TakeRawSamples() {
    return std::exchange(recorded.rawSamples, {});
}

const refExports_t* R_InitRefApi(int, const refImports_t& imports) {
    // The table is static because the caller keeps using it through the returned pointer.
    static refExports_t table;
    recorded.imports = imports;
    AddLoading(table);
    AddDrawing(table);
    AddQueries(table);
    return &table;
}

void S_Init() {
    Note("S_Init");
}
void S_Shutdown() {
    Note("S_Shutdown");
}
void S_Front_BeginRegistration() {
    Note("BeginRegistration");
}
void S_Front_DisableSounds() {
    Note("DisableSounds");
}
void S_Front_StopAllSounds() {
    Note("StopAllSounds");
}
void S_Front_Update(int milliseconds) {
    Note("Update", milliseconds);
}
soundHandle_t S_Front_RegisterSound(const char* name, bool compressed) {
    return Note("RegisterSound", name, compressed);
}
void S_Front_StartSound(const vector3_t* origin, int entity, int channel, soundHandle_t sound) {
    // A sound without an origin gives a line that is one word shorter.
    origin ? Note("StartSound", *origin, entity, channel, sound) : Note("StartSound", entity, channel, sound);
}
void S_Front_StartLocalSound(soundHandle_t sound, int channel) {
    Note("StartLocalSound", sound, channel);
}
void S_Front_ClearLoopingSounds(bool killAll) {
    Note("ClearLoopingSounds", killAll);
}
void S_Front_AddLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t sound) {
    Note("AddLoopingSound", entity, origin, velocity, sound);
}
void S_Front_AddRealLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t sound) {
    Note("AddRealLoopingSound", entity, origin, velocity, sound);
}
void S_Front_StopLoopingSound(int entity) {
    Note("StopLoopingSound", entity);
}
void S_Front_UpdateEntityPosition(int entity, vector3_t origin) {
    Note("UpdateEntityPosition", entity, origin);
}
void S_Front_Respatialize(int entity, vector3_t origin, const axis_t& axis, bool inWater) {
    // Only the second axis is recorded, which is enough to show that the matrix was read from the
    // right place.
    Note("Respatialize", entity, origin, axis[1], inWater);
}
void S_Front_StartBackgroundTrack(const char* intro, const char* loop) {
    Note("StartBackgroundTrack", intro, loop);
}
void S_Front_StopBackgroundTrack() {
    Note("StopBackgroundTrack");
}
void S_Front_RawSamples(std::span<const uint8_t> samples, int rate, int width, int channels, float volume) {
    Note("RawSamples", samples.size(), rate, width, channels, volume);
    // Samples pile up over several calls, unlike the raw picture, until a test takes them.
    recorded.rawSamples.insert(recorded.rawSamples.end(), samples.begin(), samples.end());
}
void S_Front_RestartRawStream() {
    Note("RestartRawStream");
}
std::optional<soundOutput_t> S_Front_Output() {
    // Empty until a test sets an output.
    return recorded.soundOutput;
}
