/*
 * Reads one stage of a shader, up to its closing brace, into the stage and its first layer.
 * Shader_ReadStage looks each word up in the keyword tables and calls the reader found there,
 * which takes its arguments from the rest of the line. Blend, alpha test and depth test wait in
 * stageReader_t until the closing brace, where FinishStage settles the defaults and the depth
 * write that depend on several keywords at once. A reader sets "failed" for what must fail the
 * shader; lesser errors only warn.
 */
#include "base/error.h"
#include "base/scalar.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/shaders/script_reader.h"
#include "renderer/vulkan/device.h"
#include "renderer/world/world.h"

namespace {

// The video plays at this size and its scratch image is made at the same size; the two must agree.
constexpr int VIDEO_SIDE = 256;
constexpr int VIDEO_LOOPS_SILENTLY_ON_A_SURFACE = 26;
// The warning in ReadPortalDistance spells this number out, so change both together.
constexpr float DEFAULT_PORTAL_DISTANCE = 256;

// No value here may be 0, as ReadAlphaFunc takes 0 for an unknown name.
constexpr keyword_t<uint32_t> ALPHA_TESTS[] = {
    {"GT0", STATE_ALPHA_TEST_GT_0}, {"LT128", STATE_ALPHA_TEST_LT_128}, {"GE128", STATE_ALPHA_TEST_GE_128}};

// Here 0 is a valid value, so ReadDepthFunc tells an unknown name by the empty lookup instead.
constexpr keyword_t<uint32_t> DEPTH_TESTS[] = {{"lequal", 0}, {"equal", STATE_DEPTH_EQUAL}};

// Each stands for a source and a destination factor together, so ReadBlendFunc reads no second
// word after one.
constexpr keyword_t<uint32_t> NAMED_BLENDS[] = {
    {"add", STATE_BLEND_ADD}, {"filter", STATE_BLEND_FILTER}, {"blend", STATE_BLEND_ALPHA}};

// The first of each stands in for an unknown name.
constexpr keyword_t<uint32_t> SOURCE_FACTORS[] = {
    {"GL_ONE", STATE_SRCBLEND_ONE},
    {"GL_ZERO", STATE_SRCBLEND_ZERO},
    {"GL_DST_COLOR", STATE_SRCBLEND_DST_COLOR},
    {"GL_ONE_MINUS_DST_COLOR", STATE_SRCBLEND_ONE_MINUS_DST_COLOR},
    {"GL_SRC_ALPHA", STATE_SRCBLEND_SRC_ALPHA},
    {"GL_ONE_MINUS_SRC_ALPHA", STATE_SRCBLEND_ONE_MINUS_SRC_ALPHA},
    {"GL_DST_ALPHA", STATE_SRCBLEND_DST_ALPHA},
    {"GL_ONE_MINUS_DST_ALPHA", STATE_SRCBLEND_ONE_MINUS_DST_ALPHA},
    {"GL_SRC_ALPHA_SATURATE", STATE_SRCBLEND_ALPHA_SATURATE},
};

constexpr keyword_t<uint32_t> DESTINATION_FACTORS[] = {
    {"GL_ONE", STATE_DSTBLEND_ONE},
    {"GL_ZERO", STATE_DSTBLEND_ZERO},
    {"GL_SRC_ALPHA", STATE_DSTBLEND_SRC_ALPHA},
    {"GL_ONE_MINUS_SRC_ALPHA", STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA},
    {"GL_DST_ALPHA", STATE_DSTBLEND_DST_ALPHA},
    {"GL_ONE_MINUS_DST_ALPHA", STATE_DSTBLEND_ONE_MINUS_DST_ALPHA},
    {"GL_SRC_COLOR", STATE_DSTBLEND_SRC_COLOR},
    {"GL_ONE_MINUS_SRC_COLOR", STATE_DSTBLEND_ONE_MINUS_SRC_COLOR},
};

constexpr keyword_t<rgbGen_t> COLOR_GENERATORS[] = {
    {"wave", RGBGEN_WAVE},
    {"const", RGBGEN_CONST},
    {"identity", RGBGEN_IDENTITY},
    {"identityLighting", RGBGEN_IDENTITY_LIGHTING},
    {"entity", RGBGEN_ENTITY},
    {"oneMinusEntity", RGBGEN_ONE_MINUS_ENTITY},
    {"vertex", RGBGEN_VERTEX},
    {"exactVertex", RGBGEN_EXACT_VERTEX},
    {"lightingDiffuse", RGBGEN_LIGHTING_DIFFUSE},
    {"oneMinusVertex", RGBGEN_ONE_MINUS_VERTEX},
};

constexpr keyword_t<alphaGen_t> ALPHA_GENERATORS[] = {
    {"wave", ALPHAGEN_WAVE},
    {"const", ALPHAGEN_CONST},
    {"identity", ALPHAGEN_IDENTITY},
    {"entity", ALPHAGEN_ENTITY},
    {"oneMinusEntity", ALPHAGEN_ONE_MINUS_ENTITY},
    {"vertex", ALPHAGEN_VERTEX},
    {"lightingSpecular", ALPHAGEN_LIGHTING_SPECULAR},
    {"oneMinusVertex", ALPHAGEN_ONE_MINUS_VERTEX},
    {"portal", ALPHAGEN_PORTAL},
};

constexpr keyword_t<tcGen_t> COORDINATE_GENERATORS[] = {
    {"environment", TCGEN_ENVIRONMENT}, {"lightmap", TCGEN_LIGHTMAP},
    {"texture", TCGEN_TEXTURE},         {"base", TCGEN_TEXTURE},
    {"vector", TCGEN_VECTOR},
};

constexpr keyword_t<texModType_t> MODIFIERS[] = {
    {"turb", TCMOD_TURB},
    {"scale", TCMOD_SCALE},
    {"scroll", TCMOD_SCROLL},
    {"stretch", TCMOD_STRETCH},
    {"transform", TCMOD_TRANSFORM},
    {"rotate", TCMOD_ROTATE},
    {"entityTranslate", TCMOD_ENTITY_TRANSLATE},
};

// Lives for one stage. The bits are kept apart because keywords may come in any order, and
// FinishStage must see the blend by itself to choose the colours, the sorting and the depth write.
struct stageReader_t {
    scriptReader_t& script;
    stageRecord_t& stage;
    texLayer_t& layer;

    uint32_t blend = 0;
    uint32_t alphaTest = 0;
    uint32_t depthTest = 0;
    bool asksForDepthWrite = false;
    bool failed = false;
};

// Without it the stage fails.
std::optional<std::string> RequiredArgument(stageReader_t& reader, const char* keyword) {
    std::string word = Script_NextArgument(reader.script);
    if (!word.empty()) return word;

    Script_Warn(reader.script, "missing parameter for '%s' keyword", keyword);
    reader.failed = true;
    return std::nullopt;
}

// The shader's noMipmaps and noPicmip are asked at this moment, so they affect only the stages
// that follow them in the script. An image that cannot be found fails the stage, and with it the
// shader.
texImage_t* FindImage(stageReader_t& reader, const std::string& name, uint32_t flags) {
    if (!reader.script.shader.noMipmaps) flags |= IMAGE_MIPMAP;
    if (!reader.script.shader.noPicmip) flags |= IMAGE_PICMIP;
    if (texImage_t* image = R_FindImageFile(name.c_str(), flags)) return image;

    Script_Warn(reader.script, "R_FindImageFile could not find '%s'", name.c_str());
    reader.failed = true;
    return nullptr;
}

void ReadMap(stageReader_t& reader, const char* keyword, uint32_t flags) {
    const std::optional<std::string> name = RequiredArgument(reader, keyword);
    if (!name) return;

    texImage_t*& image = reader.layer.frames[0];
    if (Str_EqualNoCase(*name, "$whiteimage")) {
        image = standardImages.white;
    } else if (Str_EqualNoCase(*name, "$lightmap")) {
        const int index = reader.script.shader.lightmapIndex;
        // A negative index gives plain white, yet the layer still counts as a lightmap.
        image = index >= 0 ? worldLightmaps.images[index] : standardImages.white;
        reader.layer.isLightmap = true;
    } else {
        image = FindImage(reader, *name, flags);
    }
}

// Without off-screen rendering there is no screen map, and the named image stands in for it.
void ReadScreenMap(stageReader_t& reader) {
    if (vk_caps.offscreen) reader.layer.isScreenMap = reader.script.shader.usesScreenMap = true;
    // The name is read in either case, for the cursor must get past it.
    ReadMap(reader, "screenMap", 0);
}

void ReadAnimMap(stageReader_t& reader) {
    const std::optional<std::string> rate = RequiredArgument(reader, "animMap");
    if (!rate) return;

    texLayer_t& layer = reader.layer;
    layer.framesPerSecond = Str_ToFloatFinite(rate->c_str());
    const int limit = reader.script.isExtended ? EXTENDED_ANIM_FRAME_LIMIT : ANIM_FRAME_LIMIT;
    int found = 0;
    for (std::string name; !(name = Script_NextArgument(reader.script)).empty(); ++found) {
        // Excess names are still read and counted but no longer looked up: with a limit of 8, ten
        // names fill 8 frames and the warning says 10.
        if (layer.frameCount == limit) continue;
        texImage_t* image = FindImage(reader, name, 0);
        if (!image) return;
        layer.frames[layer.frameCount++] = image;
    }
    if (found > limit)
        Script_Warn(reader.script, "ignoring excess images for 'animMap' (found %d, max is %d)", found, limit);
}

void ReadVideoMap(stageReader_t& reader) {
    const std::optional<std::string> name = RequiredArgument(reader, "videoMap");
    if (!name) return;

    const int handle =
        ri.CIN_PlayCinematic(name->c_str(), 0, 0, VIDEO_SIDE, VIDEO_SIDE, VIDEO_LOOPS_SILENTLY_ON_A_SURFACE);
    // Unlike a missing image, a video that cannot be played only warns, and the stage is read on
    // without it.
    if (handle < 0) return Script_Warn(reader.script, "could not load '%s' for 'videoMap' keyword", name->c_str());

    reader.layer.isVideo = true;
    reader.layer.videoHandle = handle;
    reader.layer.frames[0] = R_ScratchImage(handle, {}, VIDEO_SIDE, VIDEO_SIDE);
}

void ReadAlphaFunc(stageReader_t& reader) {
    const std::optional<std::string> name = RequiredArgument(reader, "alphaFunc");
    if (!name) return;

    reader.alphaTest = Script_LookUp(ALPHA_TESTS, *name).value_or(0);
    if (!reader.alphaTest) Script_Warn(reader.script, "invalid alphaFunc name '%s'", name->c_str());
}

void ReadDepthFunc(stageReader_t& reader) {
    const std::optional<std::string> name = RequiredArgument(reader, "depthfunc");
    if (!name) return;

    const std::optional<uint32_t> test = Script_LookUp(DEPTH_TESTS, *name);
    if (!test) return Script_Warn(reader.script, "unknown depthfunc '%s'", name->c_str());
    reader.depthTest = *test;
}

// The table is a parameter, so the substitute is the first row of whichever is passed, with the
// bits that belong to that side.
uint32_t BlendFactor(const scriptReader_t& script, const auto& factors, const std::string& name) {
    if (const std::optional<uint32_t> factor = Script_LookUp(factors, name)) return *factor;
    ri.Printf(PRINTLEVEL_WARNING, "WARNING: unknown blend mode '%s' in shader '%s', substituting GL_ONE\n",
              name.c_str(), script.shader.name);
    return factors[0].value;
}

// A name such as "add" settles both factors; otherwise two words are needed, the source first, and
// their bits are joined. With the second word missing, the blend stays as it was.
void ReadBlendFunc(stageReader_t& reader) {
    const std::string first = Script_NextArgument(reader.script);
    if (const std::optional<uint32_t> named = Script_LookUp(NAMED_BLENDS, first)) {
        reader.blend = *named;
        return;
    }

    const std::string second = Script_NextArgument(reader.script);
    if (second.empty()) return Script_Warn(reader.script, "missing parm for blendFunc");
    reader.blend = BlendFactor(reader.script, SOURCE_FACTORS, first);
    reader.blend |= BlendFactor(reader.script, DESTINATION_FACTORS, second);
}

// None, after a warning, for a missing or unknown name; the callers then leave their generator as
// it was.
template <class T, size_t COUNT>
std::optional<T> ReadGenerator(scriptReader_t& script, const keyword_t<T> (&generators)[COUNT], const char* keyword) {
    const std::string name = Script_NextArgument(script);
    const std::optional<T> generator = Script_LookUp(generators, name);
    if (name.empty())
        Script_Warn(script, "missing parameters for %s", keyword);
    else if (!generator)
        Script_Warn(script, "unknown %s parameter '%s'", keyword, name.c_str());
    return generator;
}

// Meant for 0 to 1: 1 gives 255 and 0.2 gives 51.
uint8_t ToByte(float fraction) {
    return static_cast<uint8_t>(Math_FloatToInt(fraction * UINT8_MAX));
}

void ReadRgbGen(stageReader_t& reader) {
    const std::optional<rgbGen_t> generator = ReadGenerator(reader.script, COLOR_GENERATORS, "rgbGen");
    if (!generator) return;

    texLayer_t& layer = reader.layer;
    layer.rgbGen = *generator;
    if (layer.rgbGen == RGBGEN_WAVE) {
        Shader_ReadWaveParms(reader.script, layer.rgbWave);
    } else if (layer.rgbGen == RGBGEN_CONST) {
        vector3_t color = {};
        Shader_ReadVec3(reader.script, color);
        // The colour started from black, so components that cannot be read are 0. The alpha byte
        // is carried over, because an "alphaGen const" may have set it.
        layer.constantColor = {ToByte(color.x), ToByte(color.y), ToByte(color.z), layer.constantColor.a};
    } else if (layer.rgbGen == RGBGEN_VERTEX && layer.alphaGen == ALPHAGEN_IDENTITY) {
        // Vertex colours bring their alpha along unless another alphaGen was chosen earlier; one
        // that follows still replaces it. exactVertex does not do this.
        layer.alphaGen = ALPHAGEN_VERTEX;
    }
}

float ReadPortalDistance(scriptReader_t& script) {
    const std::string distance = Script_NextArgument(script);
    if (!distance.empty()) return Str_ToFloatFinite(distance.c_str());

    ri.Printf(PRINTLEVEL_WARNING,
              "WARNING: missing range parameter for alphaGen portal in shader '%s', defaulting to 256\n",
              script.shader.name);
    return DEFAULT_PORTAL_DISTANCE;
}

void ReadAlphaGen(stageReader_t& reader) {
    const std::optional<alphaGen_t> generator = ReadGenerator(reader.script, ALPHA_GENERATORS, "alphaGen");
    if (!generator) return;

    // The constant here is a single bare number, not a vector in parentheses, and the portal's
    // distance is stored with the shader, not the layer.
    texLayer_t& layer = reader.layer;
    layer.alphaGen = *generator;
    if (layer.alphaGen == ALPHAGEN_WAVE)
        Shader_ReadWaveParms(reader.script, layer.alphaWave);
    else if (layer.alphaGen == ALPHAGEN_CONST)
        layer.constantColor.a = ToByte(Str_ToFloatFinite(Script_NextArgument(reader.script).c_str()));
    else if (layer.alphaGen == ALPHAGEN_PORTAL)
        reader.script.shader.portalDistance = ReadPortalDistance(reader.script);
}

void ReadTcGen(stageReader_t& reader) {
    scriptReader_t& script = reader.script;
    const std::string name = Script_NextArgument(script);
    const std::optional<tcGen_t> generator = Script_LookUp(COORDINATE_GENERATORS, name);
    if (!generator) return Script_Warn(script, "%s texgen parm", name.empty() ? "missing" : "unknown");

    reader.layer.tcGen = *generator;
    if (generator == TCGEN_VECTOR) {
        for (vector3_t& vector : reader.layer.tcVectors) Shader_ReadVec3(script, vector);
    } else if (scriptReader_t ahead = script;
               generator == TCGEN_ENVIRONMENT && Str_EqualNoCase(Script_NextArgument(ahead), "firstPerson")) {
        reader.layer.tcGen = TCGEN_ENVIRONMENT_FIRST_PERSON;
        // The word was read through a copy of the reader. Only now does the real cursor move past
        // it; any other word stays where it was, for Shader_ReadStage to take as the next keyword.
        script.cursor = ahead.cursor;
    }
}

bool ReadModifierParms(scriptReader_t& script, texModType_t type, texModRecord_t& mod) {
    waveParms_t& wave = mod.wave;
    switch (type) {
    case TCMOD_TURB:
        // A turb starts with its base, with no function name before it: "turb 0 0.1 0 0.5" sets
        // amplitude 0.1 and frequency 0.5.
        return Script_ReadNumbers(script, {&wave.base}, "tcMod turb parms") &&
               Script_ReadNumbers(script, {&wave.amplitude, &wave.phase, &wave.frequency}, "tcMod turb");
    case TCMOD_SCALE: return Script_ReadNumbers(script, {&mod.scale.s, &mod.scale.t}, "scale parms");
    case TCMOD_SCROLL: return Script_ReadNumbers(script, {&mod.scroll.s, &mod.scroll.t}, "scale scroll parms");
    case TCMOD_STRETCH: return Shader_ReadWaveParms(script, wave, "stretch parms");
    case TCMOD_ROTATE: return Script_ReadNumbers(script, {&mod.degreesPerSecond}, "tcMod rotate parms");
    case TCMOD_TRANSFORM: {
        auto& [sAxis, tAxis, origin] = mod.transform;
        return Script_ReadNumbers(script, {&sAxis.s, &sAxis.t, &tAxis.s, &tAxis.t, &origin.s, &origin.t},
                                  "transform parms");
    }
    default: return true;
    }
}

// A malformed modifier keeps its place, and ends the list there. The rest of the line is not read.
void ReadTcMod(stageReader_t& reader) {
    scriptReader_t& script = reader.script;
    std::span<texModRecord_t>& mods = reader.layer.texMods;
    if (mods.size() == TCMOD_LIMIT)
        Com_Error(ERROR_DROP, "ERROR: too many tcMod stages in shader '%s'", script.shader.name);
    // A layer's first modifier opens a new entry in the store, and later ones extend the span over
    // that same entry. This works because stages are read one at a time, so the last entry is this
    // layer's own. Spans of earlier layers point into the store, so growing it must not move their
    // entries.
    if (mods.empty()) script.shader.texModStore.push_back({});
    mods = std::span{script.shader.texModStore.back()}.first(mods.size() + 1);

    const std::string name = Script_NextArgument(script);
    const std::optional<texModType_t> type = Script_LookUp(MODIFIERS, name);
    if (!type)
        Script_Warn(script, "unknown tcMod '%s'", name.c_str());
    else if (ReadModifierParms(script, *type, mods.back()))
        mods.back().type = *type;
    Parse_SkipLine(script.cursor);
}

using stageKeyword_t = keyword_t<void (*)(stageReader_t&)>;

constexpr stageKeyword_t STAGE_KEYWORDS[] = {
    {"map", [](stageReader_t& reader) { ReadMap(reader, "map", 0); }},
    {"clampMap", [](stageReader_t& reader) { ReadMap(reader, "clampMap", IMAGE_CLAMP_TO_EDGE); }},
    {"animMap", ReadAnimMap},
    {"videoMap", ReadVideoMap},
    {"alphaFunc", ReadAlphaFunc},
    {"depthFunc", ReadDepthFunc},
    {"detail", [](stageReader_t& reader) { reader.stage.isDetail = true; }},
    {"blendFunc", ReadBlendFunc},
    {"rgbGen", ReadRgbGen},
    {"alphaGen", ReadAlphaGen},
    {"tcGen", ReadTcGen},
    {"texGen", ReadTcGen},
    {"tcMod", ReadTcMod},
    {"depthWrite", [](stageReader_t& reader) { reader.asksForDepthWrite = true; }},
};

constexpr stageKeyword_t EXTENDED_STAGE_KEYWORDS[] = {
    {"screenMap", ReadScreenMap},
    {"depthFragment", [](stageReader_t& reader) { reader.stage.isDepthFragment = true; }},
};

// Marks and decals that ask to write depth would hide each other, so they are sorted instead.
bool SortInPlaceOfDepthWrite(const stageReader_t& reader) {
    shaderRecord_t& shader = reader.script.shader;
    // A sort chosen earlier in the script stands, and then the depth write goes ahead.
    if (shader.sort != SORT_UNDECIDED) return false;

    const bool darkens = reader.blend == (STATE_SRCBLEND_ZERO | STATE_DSTBLEND_ONE_MINUS_SRC_COLOR);
    // polygonOffset counts only if it comes before this stage's closing brace in the script.
    if (reader.blend == STATE_BLEND_ALPHA)
        shader.sort = shader.polygonOffset ? SORT_DECAL : SORT_AFTER_OPAQUE;
    else if (darkens && reader.layer.rgbGen == RGBGEN_EXACT_VERTEX)
        shader.sort = SORT_SEE_THROUGH;
    return shader.sort != SORT_UNDECIDED;
}

// Runs once the stage's keywords are all known. The colour generator is settled first, as the
// alpha choice below depends on it.
void FinishStage(stageReader_t& reader) {
    texLayer_t& layer = reader.layer;
    if (layer.rgbGen == RGBGEN_UNSET) {
        const uint32_t source = reader.blend & STATE_SRCBLEND;
        // Without a blendFunc the source is 0, which counts as giving light, like GL_ONE and
        // GL_SRC_ALPHA. With GL_DST_COLOR the stage scales what is already drawn, so it gets the
        // plain identity.
        const bool givesLight = source == 0 || source == STATE_SRCBLEND_ONE || source == STATE_SRCBLEND_SRC_ALPHA;
        layer.rgbGen = givesLight ? RGBGEN_IDENTITY_LIGHTING : RGBGEN_IDENTITY;
    }
    const bool colorIsOpaque = layer.rgbGen == RGBGEN_IDENTITY || layer.rgbGen == RGBGEN_LIGHTING_DIFFUSE;
    if (layer.alphaGen == ALPHAGEN_IDENTITY && colorIsOpaque) layer.alphaGen = ALPHAGEN_SKIP;

    // One times the source plus zero times the target is the source itself, so this is no blend at
    // all. It must become 0 before the test below, or the stage would not write depth unasked.
    if (reader.blend == (STATE_SRCBLEND_ONE | STATE_DSTBLEND_ZERO)) reader.blend = 0;
    reader.stage.stateBits = reader.blend | reader.alphaTest | reader.depthTest;
    // An unblended stage writes depth without being asked. A blended one does so only on request,
    // and only if SortInPlaceOfDepthWrite has not settled on a sort instead. That call changes the
    // shader, so it must run only when depth was asked for.
    if (reader.blend == 0 || (reader.asksForDepthWrite && !SortInPlaceOfDepthWrite(reader)))
        reader.stage.stateBits |= STATE_DEPTH_WRITE;
}

}  // namespace

bool Shader_ReadStage(scriptReader_t& script, stageRecord_t& stage) {
    stageReader_t reader = {script, stage, stage.layers[0]};
    while (!reader.failed) {
        const std::string word = Parse_NextToken(script.cursor);
        if (word.empty()) {
            ri.Printf(PRINTLEVEL_WARNING, "WARNING: no matching '}' found\n");
            return false;
        }
        if (word == "}") {
            FinishStage(reader);
            return true;
        }

        auto read = Script_LookUp(STAGE_KEYWORDS, word);
        if (!read && script.isExtended) read = Script_LookUp(EXTENDED_STAGE_KEYWORDS, word);
        // One unknown word ends the stage, so an argument too many after a keyword can fail the
        // shader as well.
        if (!read) {
            Script_Warn(script, "unknown parameter '%s'", word.c_str());
            return false;
        }
        (*read)(reader);
    }
    return false;
}
