/*
 * Keeps all finished shaders and finds them by name, handle or drawing order. A request looks
 * through the name's hash chain first; on a miss the shader is described from its script or image,
 * settled, given streams and pipelines, and copied from the working record into permanent memory.
 * Failed shaders are kept too, marked as defaulted, which spares a second search. The built-in
 * missing shader must be made first: it gets handle 0, the value that registration returns on
 * failure.
 */
#include "renderer/shaders/registry.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/shaders/building.h"
#include "renderer/variables.h"
#include "renderer/world/world.h"

namespace {

constexpr uint32_t SHADER_HASH_SIZE = 1024;

// A handle is an index into `byHandle` and stays fixed, while a rank shifts as shaders are added.
// Entries from `count` on are meaningless, as starting anew resets the count but not the two
// arrays.
struct {
    std::array<shaderRecord_t*, MAX_SHADERS> byHandle;
    std::array<shaderRecord_t*, MAX_SHADERS> byRank;
    int count;
    std::array<shaderRecord_t*, SHADER_HASH_SIZE> buckets;
} registry;

// What a record holds of the name that it is asked for by.
std::string_view RecordName(std::string_view name) {
    // Names are cut as in the record, or a long one would never match its own entry.
    // "textures/wall.tga" becomes "textures/wall".
    return Path_RemoveExtension(name).substr(0, MAX_GAME_PATH - 1);
}

shaderRecord_t*& BucketOf(std::string_view name) {
    return registry.buckets[Path_Hash(name, SHADER_HASH_SIZE)];
}

// The first of that name in a bucket, from `shader` on.
shaderRecord_t* FindNamed(shaderRecord_t* shader, std::string_view name) {
    while (shader && !Str_EqualNoCase(shader->name, name)) shader = shader->hashNext;
    return shader;
}

// Behind all that have its sort.
void InsertByRank(shaderRecord_t& shader) {
    int rank = registry.count;
    // Moves up those with a greater sort and corrects their ranks. With sorts 3, 5, 9 and a new 5,
    // the 9 goes to rank 3 and the new one takes rank 2.
    for (; rank > 0 && registry.byRank[rank - 1]->sort > shader.sort; --rank) {
        registry.byRank[rank] = registry.byRank[rank - 1];
        registry.byRank[rank]->sortRank = rank;
    }
    registry.byRank[rank] = &shader;
    shader.sortRank = rank;
}

shaderRecord_t* GeneratePermanentShader(const shaderWork_t& work) {
    if (registry.count == MAX_SHADERS) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: GeneratePermanentShader - MAX_SHADERS hit\n");
        // Nothing is recorded when the table is full, so the same name is described again at its
        // next request.
        return builtinShaders.missing;
    }

    shaderRecord_t& shader = R_HunkNew<shaderRecord_t>() = work;
    // The assignment above leaves the stages in the working vector, which ends with `work`. They
    // and their modifiers need copies that last as long as the record.
    shader.stages = R_HunkCopy(work.workStages);
    for (stageRecord_t& stage : shader.stages) {
        for (texLayer_t& layer : stage.layers) {
            if (!layer.texMods.empty()) layer.texMods = R_HunkCopy(layer.texMods);
        }
    }

    // Must come before the count is raised, since it takes `count` as the first free rank.
    InsertByRank(shader);
    shader.handle = registry.count++;
    // The new shader goes to the head of its chain, so a search meets the latest of a name first.
    shader.hashNext = std::exchange(BucketOf(shader.name), &shader);
    return registry.byHandle[shader.handle] = &shader;
}

// Separate from settling so that stages can still be changed in between, as for the flare. Changes
// to state bits after this would miss the pipelines chosen here.
shaderRecord_t* FinishSettled(shaderWork_t& work) {
    Shader_ChooseStreams(work);
    Shader_ChoosePipelines(work);
    return GeneratePermanentShader(work);
}

shaderRecord_t* Shader_Finish(shaderWork_t& work) {
    Shader_SettleStages(work);
    return FinishSettled(work);
}

shaderRecord_t* MakeBuiltin(const char* name, uint32_t stateBits, float sort) {
    shaderWork_t work = Shader_BeginWork(name, LMINDEX_NONE);
    work.sort = sort;
    work.workStages.push_back({.stateBits = stateBits});
    work.workStages[0].layers[0] = {.frames = {standardImages.missing}, .rgbGen = RGBGEN_IDENTITY_LIGHTING};
    return Shader_Finish(work);
}

// From its script, or else from the image.
shaderWork_t Describe(const char* name, int lightmapIndex, bool mipmaps) {
    shaderWork_t work = Shader_BeginWork(RecordName(name), lightmapIndex);
    // A script wins over an image of the same name. The image is asked for by the full name, with
    // any extension, while the script is found by the shortened one.
    if (const std::optional<shaderText_t> text = Shader_FindText(work.name)) {
        if (r_printShaders->intValue) ri.Printf(PRINTLEVEL_ALL, "*SHADER* %s\n", name);
        Shader_ReadBody(work, *text);
    } else if (texImage_t* image = R_FindImageFile(name, mipmaps ? IMAGE_MIPMAP | IMAGE_PICMIP : IMAGE_CLAMP_TO_EDGE)) {
        Shader_SetImplicitStages(work, image);
    } else {
        ri.Printf(PRINTLEVEL_DEVELOPER, "Couldn't find image file for shader %s\n", name);
        work.isDefaulted = true;
    }
    return work;
}

// Flares are tested for visibility and faded by fog before they are drawn, so their stages must do neither again.
shaderRecord_t* LoadFlareShader() {
    shaderWork_t work = Describe("flareShader", LMINDEX_NONE, true);
    Shader_SettleStages(work);
    for (stageRecord_t& stage : work.workStages) {
        // Applied to the settled stages, so merged layers are covered as well.
        stage.stateBits |= STATE_DEPTH_TEST_OFF;
        for (texLayer_t& layer : stage.layers) layer.fogAdjust = FOG_ADJUST_NONE;
    }
    return FinishSettled(work);
}

refHandle_t Register(const char* name, int lightmapIndex, bool mipmaps) {
    if (!name) {
        ri.Printf(PRINTLEVEL_ALL, "NULL shader\n");
        return 0;
    }
    if (std::strlen(name) >= MAX_GAME_PATH) {
        ri.Printf(PRINTLEVEL_ALL, "Shader name exceeds MAX_QPATH\n");
        return 0;
    }
    const shaderRecord_t* shader = R_FindOrLoadShaderSafe(name, lightmapIndex, mipmaps);
    // A defaulted shader has a handle of its own, but callers get 0 and can tell that it failed.
    return shader->isDefaulted ? 0 : shader->handle;
}

shaderRecord_t* FindForRemap(const char* name, const char* role) {
    shaderRecord_t* shader = R_FindLoadedShader(name);
    // Not loaded yet, so it is loaded with lightmap 0. A failure gives handle 0, which is the
    // missing shader again and ends in the warning, as does a null name.
    if (shader == builtinShaders.missing) shader = registry.byHandle[R_ShaderHandleForLightmap(name, 0)];
    if (shader != builtinShaders.missing) return shader;

    ri.Printf(PRINTLEVEL_WARNING, "WARNING: RE_RemapShader: %s %s not found\n", role, name ? name : "");
    return nullptr;
}

}  // namespace

void R_InitShaderSystem() {
    ri.Printf(PRINTLEVEL_ALL, "Initializing Shaders\n");
    registry.count = 0;
    // Old chains would lead to records of the previous run.
    registry.buckets = {};

    builtinShaders.missing = MakeBuiltin("<default>", STATE_DEPTH_WRITE, SORT_OPAQUE);
    builtinShaders.stencilShadow = MakeBuiltin("<stencil shadow>", STATE_DEPTH_WRITE, SORT_STENCIL_SHADOW);
    builtinShaders.cinematic = MakeBuiltin("<cinematic>", STATE_DEPTH_TEST_OFF, SORT_OPAQUE);

    // The shaders below are looked up by name, so the scripts that may define them have to be
    // there first.
    Shader_LoadAllScripts();
    builtinShaders.projectionShadow = R_FindOrLoadShader("projectionShadow", LMINDEX_NONE, true);
    builtinShaders.flare = LoadFlareShader();
    builtinShaders.sun = R_FindOrLoadShader("sun", LMINDEX_NONE, true);
}

shaderRecord_t* R_FindOrLoadShader(const char* name, int lightmapIndex, bool mipmaps) {
    if (lightmapIndex < LMINDEX_2D)
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: shader '%s' has invalid lightmap index of %d\n", name, lightmapIndex);
    // With 4 lightmaps loaded, an index of 7 silently becomes LMINDEX_VERTEX; one below LMINDEX_2D
    // does so after the warning.
    if (lightmapIndex < LMINDEX_2D || lightmapIndex >= std::ssize(worldLightmaps.images))
        lightmapIndex = LMINDEX_VERTEX;

    const std::string_view key = RecordName(name);
    // One name can have a record for each lightmap index. A defaulted one answers for any index,
    // since another try would find no more. `mipmaps` is not compared: the first request decides
    // it.
    for (shaderRecord_t* shader = FindNamed(BucketOf(key), key); shader; shader = FindNamed(shader->hashNext, key)) {
        if (shader->requestedLightmap == lightmapIndex || shader->isDefaulted) return shader;
    }

    shaderWork_t work = Describe(name, lightmapIndex, mipmaps);
    return Shader_Finish(work);
}

// An empty name gives the missing shader, but null is not allowed; `Register` rejects it earlier.
shaderRecord_t* R_FindOrLoadShaderSafe(const char* name, int lightmapIndex, bool mipmaps) {
    return *name ? R_FindOrLoadShader(name, lightmapIndex, mipmaps) : builtinShaders.missing;
}

// Never loads anything. With several records of the name it returns the latest, whatever its
// lightmap.
shaderRecord_t* R_FindLoadedShader(const char* name) {
    if (!name || !*name) return builtinShaders.missing;

    const std::string_view key = RecordName(name);
    shaderRecord_t* shader = FindNamed(BucketOf(key), key);
    return shader ? shader : builtinShaders.missing;
}

shaderRecord_t* R_GetShaderByHandle(refHandle_t handle) {
    if (handle >= 0 && handle < registry.count) return registry.byHandle[handle];

    ri.Printf(PRINTLEVEL_WARNING, "R_GetShaderByHandle: out of range hShader '%d'\n", handle);
    return builtinShaders.missing;
}

refHandle_t RE_RegisterShader(const char* name) {
    return Register(name, LMINDEX_2D, true);
}

refHandle_t RE_RegisterShaderNoMip(const char* name) {
    return Register(name, LMINDEX_2D, false);
}

refHandle_t R_ShaderHandleForLightmap(const char* name, int lightmapIndex) {
    return Register(name, lightmapIndex, true);
}

void RE_RemapShader(const char* oldName, const char* newName, const char* timeOffset) {
    // Called for its effect: it loads the old shader if need be, so that the loop below has a
    // record to change.
    if (!FindForRemap(oldName, "shader")) return;
    shaderRecord_t* target = FindForRemap(newName, "new shader");
    if (!target) return;

    const std::string_view key = RecordName(oldName);
    // Changes the records for all lightmaps of the old name. Remapping a shader to itself removes
    // its remap.
    for (shaderRecord_t* shader = FindNamed(BucketOf(key), key); shader; shader = FindNamed(shader->hashNext, key))
        shader->remapTarget = shader == target ? nullptr : target;
    // The offset is the target's own, so it applies wherever the target is used. Null leaves it as
    // it was.
    if (timeOffset) target->timeOffset = Str_ToFloatFinite(timeOffset);
}

std::span<shaderRecord_t* const> R_Shaders() {
    return std::span{registry.byHandle}.first(registry.count);
}

// In ascending order of sort, and in order of creation where that is equal. Adding a shader can
// move the entries.
std::span<shaderRecord_t* const> R_SortedShaders() {
    return std::span{registry.byRank}.first(registry.count);
}

void R_PrintShaderList() {
    ri.Printf(PRINTLEVEL_ALL, "-----------------------\n");
    // Any argument to the command lists the shaders in drawing order instead of by handle.
    for (const shaderRecord_t* shader : ri.Cmd_Argc() > 1 ? R_SortedShaders() : R_Shaders()) {
        ri.Printf(PRINTLEVEL_ALL, "%i %s%s%s%s: %s%s\n", static_cast<int>(shader->stages.size()),
                  shader->lightmapIndex >= 0 ? "L " : "  ", shader->isMultiLayer ? "MT(x) " : "      ",
                  shader->isScripted ? "E " : "  ", shader->isSky ? "sky " : "gen ", shader->name,
                  shader->isDefaulted ? " (DEFAULTED)" : "");
    }
    ri.Printf(PRINTLEVEL_ALL, "%i total shaders\n", registry.count);
    ri.Printf(PRINTLEVEL_ALL, "------------------\n");
}
