/*
 * Turns the text of one shader's script into the fields of a shaderWork_t. Shader_ReadBody hands
 * the text to ReadBody, which takes word after word, finds the reader for each in a table of
 * keywords and lets it take its arguments from the same cursor. Stages and conditions go on to
 * Shader_ReadStage and Shader_ReadCondition. A reader that must stop the whole shader sets
 * "failed", which ends the loop; other errors only warn. Keywords act in the order of the script,
 * so an earlier one can change what a later one does.
 */
#include "abi/surface.h"
#include "base/scalar.h"
#include "renderer/backend/sky.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/shaders/script_reader.h"
#include "renderer/state.h"
#include "renderer/variables.h"

namespace {

constexpr float DEFAULT_CLOUD_HEIGHT = 512;
constexpr float SPREAD_FOR_ZERO_DIVISOR = 100;
constexpr const char* SKY_SIDE_SUFFIXES[SKY_SIDE_COUNT] = {"rt", "bk", "lf", "ft", "up", "dn"};

constexpr keyword_t<int32_t> SURFACE_FLAGS[] = {
    {"nonsolid", SURF_NONSOLID},
    {"sky", SURF_SKY},
    {"lightfilter", SURF_LIGHTFILTER},
    {"alphashadow", SURF_ALPHASHADOW},
    {"hint", SURF_HINT},
    {"slick", SURF_SLICK},
    {"noimpact", SURF_NOIMPACT},
    {"nomarks", SURF_NOMARKS},
    {"ladder", SURF_LADDER},
    {"nodamage", SURF_NODAMAGE},
    {"metalsteps", SURF_METALSTEPS},
    {"flesh", SURF_FLESH},
    {"nosteps", SURF_NOSTEPS},
    {"nodraw", SURF_NODRAW},
    {"pointlight", SURF_POINTLIGHT},
    {"nolightmap", SURF_NOLIGHTMAP},
    {"nodlight", SURF_NODLIGHT},
    {"dust", SURF_DUST},
};

constexpr keyword_t<int32_t> CONTENT_FLAGS[] = {
    {"water", CONTENTS_WATER},
    {"slime", CONTENTS_SLIME},
    {"lava", CONTENTS_LAVA},
    {"playerclip", CONTENTS_PLAYERCLIP},
    {"monsterclip", CONTENTS_MONSTERCLIP},
    {"nodrop", CONTENTS_NODROP},
    {"origin", CONTENTS_ORIGIN},
    {"trans", CONTENTS_TRANSLUCENT},
    {"detail", CONTENTS_DETAIL},
    {"structural", CONTENTS_STRUCTURAL},
    {"areaportal", CONTENTS_AREAPORTAL},
    {"clusterportal", CONTENTS_CLUSTERPORTAL},
    {"donotenter", CONTENTS_DONOTENTER},
    {"fog", CONTENTS_FOG},
};

constexpr keyword_t<vk_face_culling_t> CULL_MODES[] = {
    {"none", CULL_TWO_SIDED},  {"twosided", CULL_TWO_SIDED},  {"disable", CULL_TWO_SIDED},
    {"back", CULL_BACK_SIDED}, {"backside", CULL_BACK_SIDED}, {"backsided", CULL_BACK_SIDED},
};

constexpr keyword_t<float> SORT_NAMES[] = {
    {"portal", SORT_PORTAL},          {"sky", SORT_SKY},       {"opaque", SORT_OPAQUE},     {"decal", SORT_DECAL},
    {"seeThrough", SORT_SEE_THROUGH}, {"banner", SORT_BANNER}, {"additive", SORT_ADDITIVE}, {"nearest", SORT_NEAREST},
    {"underwater", SORT_UNDERWATER},
};

// The text deforms have no rows, since their names carry a digit; DeformTypeByName works them out.
// Whole words are compared, so autosprite does not catch autosprite2.
constexpr keyword_t<deformType_t> DEFORM_NAMES[] = {
    {"projectionShadow", DEFORM_PROJECTION_SHADOW},
    {"autosprite", DEFORM_AUTOSPRITE},
    {"autosprite2", DEFORM_AUTOSPRITE2},
    {"bulge", DEFORM_BULGE},
    {"wave", DEFORM_WAVE},
    {"normal", DEFORM_NORMAL},
    {"move", DEFORM_MOVE},
};

// Where a chain of "if", "elif" and "else" stands.
enum chain_t { CHAIN_NONE, CHAIN_OPEN, CHAIN_TAKEN };

struct bodyReader_t : scriptReader_t {
    // CHAIN_NONE outside a chain, CHAIN_OPEN while no branch has held yet, CHAIN_TAKEN once one
    // has. It has to outlast the contents of a branch, because the elif or else comes after them.
    chain_t chain = CHAIN_NONE;
    bool failed = false;
};

void SkipLine(bodyReader_t& script) {
    Parse_SkipLine(script.cursor);
}

// Of its colour, intensity, bearing and elevation, only the last two are the renderer's concern.
void ReadSun(bodyReader_t& script) {
    std::array<float, 6> numbers;
    for (float& number : numbers) number = Str_ToFloatFinite(Script_NextArgument(script).c_str());
    // Indices 0 to 3 are the colour and the intensity, read only to get past them. An elevation of
    // 90 degrees gives a direction of about (0, 0, 1), whatever the bearing.
    const float bearing = Math_DegreesToRadians(numbers[4]);
    const float elevation = Math_DegreesToRadians(numbers[5]);
    renderer.sunDirection = {Math_Cos(bearing) * Math_Cos(elevation), Math_Sin(bearing) * Math_Cos(elevation),
                             Math_Sin(elevation)};
    SkipLine(script);
}

// "text", and the digit of one of the scene's lines.
std::optional<deformType_t> DeformTypeByName(const std::string& name) {
    constexpr std::string_view TEXT = "text";
    if (!Str_StartsWithNoCase(name, TEXT)) return Script_LookUp(DEFORM_NAMES, name);

    // For "text3" this gives DEFORM_TEXT0 + 3. A bare "text" reads the string's closing null,
    // which puts the sum below DEFORM_TEXT0, so it falls back to the first line, as does a digit
    // past 7.
    const int type = DEFORM_TEXT0 + name[TEXT.size()] - '0';
    return type >= DEFORM_TEXT0 && type <= DEFORM_TEXT7 ? static_cast<deformType_t>(type) : DEFORM_TEXT0;
}

// False keeps ReadDeform from setting the type. Types that end in a break need a wave after their
// own numbers; the others return at once.
bool ReadDeformParms(bodyReader_t& script, deformType_t type, deformRecord_t& deform) {
    constexpr const char* PARM = "deformVertexes parm";
    switch (type) {
    case DEFORM_BULGE:
        return Script_ReadNumbers(script, {&deform.bulgeWidth, &deform.bulgeHeight, &deform.bulgeSpeed},
                                  "deformVertexes bulge parm");
    case DEFORM_NORMAL: return Script_ReadNumbers(script, {&deform.wave.amplitude, &deform.wave.frequency}, PARM);
    case DEFORM_MOVE:
        if (!Script_ReadNumbers(script, {&deform.moveVector.x, &deform.moveVector.y, &deform.moveVector.z}, PARM))
            return false;
        break;
    case DEFORM_WAVE: {
        float divisor = 0;
        if (!Script_ReadNumbers(script, {&divisor}, PARM)) return false;
        // A divisor of 100 gives a spread of 0.01. Zero gets a fixed spread and a warning instead
        // of a division, and the wave is still read.
        deform.spread = divisor != 0 ? 1 / divisor : SPREAD_FOR_ZERO_DIVISOR;
        if (divisor != 0) break;
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: illegal div value of 0 in deformVertexes command for shader '%s'\n",
                  script.shader.name);
        break;
    }
    default: return true;
    }

    // A wave that lacks its last numbers still moves.
    Shader_ReadWaveParms(script, deform.wave);
    return true;
}

void ReadDeform(bodyReader_t& script) {
    shaderRecord_t& shader = script.shader;
    const std::string name = Script_NextArgument(script);
    if (name.empty()) return Script_Warn(script, "missing deform parm");
    if (shader.deformCount == MAX_SHADER_DEFORMS)
        return ri.Printf(PRINTLEVEL_WARNING, "WARNING: MAX_SHADER_DEFORMS in '%s'\n", shader.name);

    // The slot is taken before the name is checked, so a deform that turns out malformed still
    // counts towards the limit, with its type left as it was.
    deformRecord_t& deform = shader.deforms[shader.deformCount++];
    const std::optional<deformType_t> type = DeformTypeByName(name);
    if (!type) return Script_Warn(script, "unknown deformVertexes subtype '%s' found", name.c_str());
    if (ReadDeformParms(script, *type, deform)) deform.type = *type;
}

void ReadClampTime(bodyReader_t& script) {
    const std::string seconds = Script_NextArgument(script);
    if (!seconds.empty()) script.shader.clampTime = Str_ToFloatFinite(seconds.c_str());
}

// The name is looked up in both tables, and an unknown one adds nothing, without a warning. Flags
// add up over the lines of a script. "surfaceParm sky" sets a flag but not isSky, which is left to
// ReadSkyParms.
void ReadSurfaceParm(bodyReader_t& script) {
    const std::string name = Script_NextArgument(script);
    script.shader.surfaceFlags |= Script_LookUp(SURFACE_FLAGS, name).value_or(0);
    script.shader.contentFlags |= Script_LookUp(CONTENT_FLAGS, name).value_or(0);
}

void ReadFogParms(bodyReader_t& script) {
    script.failed = !Shader_ReadVec3(script, script.shader.fogColor);
    if (script.failed) return;
    Script_ReadNumbers(script, {&script.shader.fogOpaqueDepth}, "parm for 'fogParms' keyword");
    SkipLine(script);
}

void LoadSkyBox(const std::string& name, uint32_t flags, std::span<texImage_t*, SKY_SIDE_COUNT> sides) {
    if (name == "-") return;
    if (!r_neatsky->intValue) flags |= IMAGE_MIPMAP | IMAGE_PICMIP;
    for (int side = 0; side < SKY_SIDE_COUNT; ++side) {
        texImage_t* image =
            R_FindImageFile(Str_Format("%s_%s.tga", name.c_str(), SKY_SIDE_SUFFIXES[side]).c_str(), flags);
        sides[side] = image ? image : standardImages.missing;
    }
}

void ReadSkyParms(bodyReader_t& script) {
    shaderRecord_t& shader = script.shader;
    // LoadSkyBox asks r_neatsky itself, so this is for the images that later stages look up
    // through the shader.
    if (r_neatsky->intValue) shader.noMipmaps = shader.noPicmip = true;

    const std::string outer = Script_NextArgument(script);
    const std::string height = Script_NextArgument(script);
    const std::string inner = Script_NextArgument(script);
    if (!outer.empty()) LoadSkyBox(outer, IMAGE_CLAMP_TO_EDGE, shader.outerSky);
    if (!height.empty()) {
        shader.cloudHeight = Str_ToFloatFinite(height.c_str());
        if (shader.cloudHeight == 0) shader.cloudHeight = DEFAULT_CLOUD_HEIGHT;
        R_InitSkyTexCoords(shader.cloudHeight);
    }
    // Without the third word the shader does not become a sky, though the outer box and the height
    // may already be set. ReadBody then needs a stage or fog to accept it.
    if (inner.empty()) return Script_Warn(script, "'skyParms' missing parameter");

    LoadSkyBox(inner, 0, shader.innerSky);
    shader.isSky = true;
}

void ReadCull(bodyReader_t& script) {
    const std::string name = Script_NextArgument(script);
    if (name.empty()) return Script_Warn(script, "missing cull parms");

    const std::optional<vk_face_culling_t> mode = Script_LookUp(CULL_MODES, name);
    if (!mode) return Script_Warn(script, "invalid cull parm '%s'", name.c_str());
    script.shader.cullMode = *mode;
}

void Shader_ReadSort(bodyReader_t& script) {
    const std::string name = Script_NextArgument(script);
    if (name.empty()) return Script_Warn(script, "missing sort parameter");
    script.shader.sort = Script_LookUp(SORT_NAMES, name).value_or(Str_ToFloatFinite(name.c_str()));
}

// A branch is one stage or one line.
void SkipBranch(bodyReader_t& script) {
    // The token may stand on the next line. The brace is already read, hence the depth of 1 for
    // the block.
    if (!Str_Equal(Parse_NextTypedToken(script.cursor, true).text, "{")) return SkipLine(script);
    // A block without its end empties the cursor, so that ReadBody finds no more words and reports
    // the missing brace.
    if (!Parse_SkipBlock(script.cursor, 1)) script.cursor = "";
}

// The condition is read even after a branch was taken, since the cursor must get past it. A branch
// that holds is not read here: control returns to ReadBody, which meets its stage or line as if
// there were no condition. A condition that cannot be read fails the shader.
void ReadConditionalBranch(bodyReader_t& script) {
    const std::optional<bool> holds = Shader_ReadCondition(script);
    if (!holds)
        script.failed = true;
    else if (*holds && script.chain == CHAIN_OPEN)
        script.chain = CHAIN_TAKEN;
    else
        SkipBranch(script);
}

bool ContinuesChain(bodyReader_t& script, const char* keyword) {
    script.failed = script.chain == CHAIN_NONE;
    if (script.failed) ri.Printf(PRINTLEVEL_WARNING, "WARNING: unexpected '%s' in '%s'\n", keyword, script.shader.name);
    return !script.failed;
}

void ReadIf(bodyReader_t& script) {
    script.chain = CHAIN_OPEN;
    ReadConditionalBranch(script);
}

void ReadElif(bodyReader_t& script) {
    if (ContinuesChain(script, "elif")) ReadConditionalBranch(script);
}

void ReadElse(bodyReader_t& script) {
    // The exchange closes the chain, so a second else fails in ContinuesChain. With no branch
    // taken yet, the else branch is left for ReadBody to read.
    if (ContinuesChain(script, "else") && std::exchange(script.chain, CHAIN_NONE) == CHAIN_TAKEN) SkipBranch(script);
}

void ReadStage(bodyReader_t& script) {
    std::vector<stageRecord_t>& stages = script.shader.workStages;
    if (stages.size() == SHADER_STAGE_LIMIT) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: too many stages in shader %s (max is %i)\n", script.shader.name,
                  SHADER_STAGE_LIMIT);
        script.failed = true;
        return;
    }
    stages.push_back({});
    script.failed = !Shader_ReadStage(script, stages.back());
}

using readKeyword_t = void (*)(bodyReader_t&);

constexpr keyword_t<readKeyword_t> KEYWORDS[] = {
    {"{", ReadStage},
    {"y3map_sun", ReadSun},
    {"y3map_sunExt", ReadSun},
    {"deformVertexes", ReadDeform},
    {"tessSize", SkipLine},
    {"clampTime", ReadClampTime},
    {"surfaceParm", ReadSurfaceParm},
    {"noMipmaps", [](bodyReader_t& script) { script.shader.noMipmaps = script.shader.noPicmip = true; }},
    {"noPicmip", [](bodyReader_t& script) { script.shader.noPicmip = true; }},
    {"polygonOffset", [](bodyReader_t& script) { script.shader.polygonOffset = true; }},
    {"entityMergable", [](bodyReader_t& script) { script.shader.entityMergable = true; }},
    {"fogParms", ReadFogParms},
    {"portal", [](bodyReader_t& script) { script.shader.sort = SORT_PORTAL; }},
    {"skyParms", ReadSkyParms},
    {"light", [](bodyReader_t& script) { Script_NextArgument(script); }},
    {"cull", ReadCull},
    {"sort", Shader_ReadSort},
};

constexpr keyword_t<readKeyword_t> EXTENDED_KEYWORDS[] = {
    {"noVlCollapse", [](bodyReader_t& script) { script.shader.noVertexLightCollapse = true; }},
    {"if", ReadIf},
    {"elif", ReadElif},
    {"else", ReadElse},
};

// Null for an unknown word.
readKeyword_t FindKeyword(std::string_view word, bool isExtended) {
    if (const auto read = Script_LookUp(KEYWORDS, word)) return *read;
    if (const auto read = Script_LookUp(EXTENDED_KEYWORDS, word); read && isExtended) return *read;

    // The tables come before this prefix test, so y3map_sun reaches ReadSun, while other y3map
    // words only have their line skipped.
    const bool isForMapTools = Str_StartsWithNoCase(word, "yer") || Str_StartsWithNoCase(word, "y3map");
    return isForMapTools ? SkipLine : nullptr;
}

// True only for a body that closes and holds a stage, a sky or fog. A reader may take just its own
// arguments, and a word left over on the line then comes back here as the next keyword: "cull none
// extra" fails on "extra".
bool ReadBody(bodyReader_t& script) {
    const shaderWork_t& shader = script.shader;
    if (const char* token = Parse_NextToken(script.cursor); !Str_Equal(token, "{")) {
        Script_Warn(script, "expecting '{', found '%s' instead", token);
        return false;
    }

    while (!script.failed) {
        const std::string word = Parse_NextTypedToken(script.cursor, true).text;
        if (word == "}") return !shader.workStages.empty() || shader.isSky || (shader.contentFlags & CONTENTS_FOG);
        if (word.empty()) {
            ri.Printf(PRINTLEVEL_WARNING, "WARNING: no concluding '}' in shader %s\n", shader.name);
            return false;
        }

        const readKeyword_t read = FindKeyword(word, script.isExtended);
        if (!read) {
            ri.Printf(PRINTLEVEL_WARNING, "WARNING: unknown general shader parameter '%s' in '%s'\n", word.c_str(),
                      shader.name);
            return false;
        }
        read(script);
    }
    return false;
}

}  // namespace

// After a failure the fields read so far stay in the work record, and isDefaulted is what marks
// them as incomplete.
void Shader_ReadBody(shaderWork_t& work, const shaderText_t& text) {
    bodyReader_t script = {{text.body, text.isExtended, work}};
    work.isScripted = ReadBody(script);
    work.isDefaulted = !work.isScripted;
}
