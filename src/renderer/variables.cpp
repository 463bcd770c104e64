/*
 * Registers the renderer's console variables from two tables and stores each handle in its global
 * pointer, through which the rest of the renderer reads the setting. Register walks a table and
 * asks the engine, through `ri`, for each variable, then hands over its range and description if
 * the row has them. R_RegisterVariables always runs the general table and runs the window's table
 * on request. The globals start out null, so `ri` must be filled in and registration done before
 * any of them is read.
 */
#include "renderer/variables.h"

#include "renderer/imports.h"

namespace {

// The limits a row may put on its value. A row that leaves this out keeps VALIDATE_NONE, and
// Register then sets no validation for it.
struct range_t {
    cvarValidation_t kind = VALIDATE_NONE;
    // Bounds are text, like the default value, and are handed on as they stand. Null means that
    // the row gives no bound on that side, as with the upper one of r_flareCoeff.
    const char* min = nullptr;
    const char* max = nullptr;
};

// One row of a table. Fields are filled by position, so a row with a description but no range
// still needs empty braces in the range's place.
struct variable_t {
    // The address of the global and not its value: the address is a constant, which lets the
    // tables be constexpr although the handles arrive only at run time.
    cvar_t** pointer;
    const char* name;
    const char* defaultValue;
    // CVAR_ bits joined with |, or 0 for a variable that needs none of them.
    uint32_t flags;
    range_t range = {};
    const char* description = nullptr;
};

// Not the same as CVAR_ARCHIVE alone, which rows such as r_vertexLight, r_picmip and r_vbo use.
// Exchanging one for the other changes the flags that the engine is given.
constexpr uint32_t SAVED = CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED;

// Registered at every call, whether or not the window's variables are asked for. Nothing checks
// that a row's pointer and name belong together: a wrong pointer would overwrite another
// variable's handle and leave its own null. A new variable needs both its global in the header and
// a row here or in the next table. Where a row has a range, its default lies within it; r_picmip,
// for one, starts at 1 and takes whole numbers from 0 to 16.
constexpr variable_t VARIABLES[] = {
    {&r_fullbright, "r_fullbright", "0", CVAR_LATCHED},
    {&r_overBrightBits, "r_overBrightBits", "1", SAVED | CVAR_LATCHED},
    {&r_mapOverBrightBits, "r_mapOverBrightBits", "2", SAVED | CVAR_LATCHED},
    {&r_intensity, "r_intensity", "1", SAVED | CVAR_LATCHED, {VALIDATE_FLOAT, "1", "255"}},
    {&r_singleShader, "r_singleShader", "0", CVAR_LATCHED},
    {&r_defaultImage, "r_defaultImage", "", SAVED | CVAR_LATCHED},
    {&r_simpleMipMaps, "r_simpleMipMaps", "1", SAVED | CVAR_LATCHED},
    {&r_vertexLight, "r_vertexLight", "0", CVAR_ARCHIVE | CVAR_LATCHED},
    {&r_picmip,
     "r_picmip",
     "1",
     CVAR_ARCHIVE | CVAR_LATCHED,
     {VALIDATE_INTEGER, "0", "16"},
     "Set texture quality, lower is better"},
    {&r_nomip,
     "r_nomip",
     "0",
     CVAR_ARCHIVE | CVAR_LATCHED,
     {VALIDATE_INTEGER, "0", "1"},
     "Apply picmip only on worldspawn textures"},
    {&r_neatsky, "r_neatsky", "0", CVAR_ARCHIVE | CVAR_LATCHED},
    {&r_roundImagesDown, "r_roundImagesDown", "1", SAVED | CVAR_LATCHED},
    {&r_colorMipLevels, "r_colorMipLevels", "0", CVAR_LATCHED},
    {&r_detailtextures, "r_detailtextures", "1", SAVED | CVAR_LATCHED},
    {&r_texturebits, "r_texturebits", "0", SAVED | CVAR_LATCHED},
    {&r_mergeLightmaps, "r_mergeLightmaps", "1", SAVED | CVAR_LATCHED},
    {&r_vbo, "r_vbo", "1", CVAR_ARCHIVE | CVAR_LATCHED},
    {&r_mapGreyScale, "r_mapGreyScale", "0", SAVED | CVAR_LATCHED, {VALIDATE_FLOAT, "-1", "1"}},
    {&r_subdivisions, "r_subdivisions", "4", SAVED | CVAR_LATCHED},
    {&r_maxpolys, "r_maxpolys", "8192", CVAR_LATCHED},
    {&r_maxpolyverts, "r_maxpolyverts", "32768", CVAR_LATCHED},
    {&r_lodCurveError,
     "r_lodCurveError",
     "250",
     SAVED,
     {VALIDATE_FLOAT, "-1", "8192"},
     "Level of detail error on curved surface grids."},
    {&r_lodbias, "r_lodbias", "0", SAVED},
    {&r_flares, "r_flares", "0", SAVED},
    {&r_znear, "r_znear", "4", CVAR_CHEAT, {VALIDATE_FLOAT, "0.001", "200"}},
    {&r_zproj, "r_zproj", "64", SAVED},
    {&r_stereoSeparation, "r_stereoSeparation", "64", SAVED},
    {&r_ignoreGLErrors, "r_ignoreGLErrors", "1", SAVED},
    {&r_fastsky, "r_fastsky", "0", SAVED},
    {&r_drawSun, "r_drawSun", "0", SAVED},
    {&r_dynamiclight, "r_dynamiclight", "1", CVAR_ARCHIVE},
    {&r_dlightMode, "r_dlightMode", "1", CVAR_ARCHIVE, {VALIDATE_INTEGER, "0", "2"}},
    {&r_dlightScale, "r_dlightScale", "0.5", SAVED, {VALIDATE_FLOAT, "0.1", "1"}},
    {&r_dlightIntensity, "r_dlightIntensity", "1.0", SAVED, {VALIDATE_FLOAT, "0.1", "1"}},
    {&r_dlightSaturation, "r_dlightSaturation", "1", SAVED, {VALIDATE_FLOAT, "0", "1"}},
    {&r_dlightBacks, "r_dlightBacks", "1", SAVED},
    {&r_finish, "r_finish", "0", SAVED},
    {&r_textureMode, "r_textureMode", "GL_LINEAR_MIPMAP_NEAREST", CVAR_ARCHIVE},
    {&r_gamma, "r_gamma", "1", SAVED, {VALIDATE_FLOAT, "0.5", "3"}},
    {&r_facePlaneCull, "r_facePlaneCull", "1", SAVED},
    {&r_railWidth, "r_railWidth", "16", SAVED},
    {&r_railCoreWidth, "r_railCoreWidth", "6", SAVED},
    {&r_railSegmentLength, "r_railSegmentLength", "32", SAVED},
    {&r_ambientScale, "r_ambientScale", "0.6", CVAR_CHEAT},
    {&r_directedScale, "r_directedScale", "1", CVAR_CHEAT},
    {&r_greyscale, "r_greyscale", "0", SAVED, {VALIDATE_FLOAT, "-1", "1"}},
    {&r_dither,
     "r_dither",
     "0",
     SAVED,
     {VALIDATE_INTEGER, "0", "1"},
     "Set dithering mode:\n"
     " 0 - disabled\n"
     " 1 - ordered\n"
     "Requires ^5\\r_fbo 1"},
    {&r_presentBits,
     "r_presentBits",
     "24",
     SAVED | CVAR_LATCHED,
     {VALIDATE_INTEGER, "16", "30"},
     "Select color bits used for presentation surfaces\n"
     "Requires ^5\\r_fbo 1"},
    {&r_showImages, "r_showImages", "0", CVAR_TEMPORARY},
    {&r_debuglight, "r_debuglight", "0", CVAR_TEMPORARY},
    {&r_debugSort, "r_debugSort", "0", CVAR_CHEAT},
    {&r_printShaders, "r_printShaders", "0", 0},
    {&r_saveFontData, "r_saveFontData", "0", 0},
    {&r_nocurves, "r_nocurves", "0", CVAR_CHEAT},
    {&r_drawworld, "r_drawworld", "1", CVAR_CHEAT},
    {&r_lightmap, "r_lightmap", "0", 0},
    {&r_portalOnly, "r_portalOnly", "0", CVAR_CHEAT},
    {&r_flareSize, "r_flareSize", "40", CVAR_CHEAT},
    {&r_flareFade, "r_flareFade", "10", CVAR_CHEAT},
    {&r_flareCoeff, "r_flareCoeff", "150", CVAR_CHEAT, {VALIDATE_FLOAT, "0.1", nullptr}},
    {&r_skipBackEnd, "r_skipBackEnd", "0", CVAR_CHEAT},
    {&r_lodscale, "r_lodscale", "5", CVAR_CHEAT},
    {&r_norefresh, "r_norefresh", "0", CVAR_CHEAT},
    {&r_drawentities, "r_drawentities", "1", CVAR_CHEAT},
    {&r_nocull, "r_nocull", "0", CVAR_CHEAT},
    {&r_novis, "r_novis", "0", CVAR_CHEAT},
    {&r_showcluster, "r_showcluster", "0", CVAR_CHEAT},
    {&r_speeds, "r_speeds", "0", CVAR_CHEAT},
    {&r_debugSurface, "r_debugSurface", "0", CVAR_CHEAT},
    {&r_nobind, "r_nobind", "0", CVAR_CHEAT},
    {&r_showtris, "r_showtris", "0", CVAR_CHEAT},
    {&r_shownormals, "r_shownormals", "0", CVAR_CHEAT},
    {&r_clear, "r_clear", "0", 0},
    {&r_offsetfactor, "r_offsetfactor", "-2", CVAR_CHEAT | CVAR_LATCHED},
    {&r_offsetunits, "r_offsetunits", "-1", CVAR_CHEAT | CVAR_LATCHED},
    {&r_drawBuffer, "r_drawBuffer", "GL_BACK", CVAR_CHEAT},
    {&r_lockpvs, "r_lockpvs", "0", CVAR_CHEAT},
    {&r_noportals, "r_noportals", "0", 0},
    {&cg_shadows, "cg_shadows", "1", 0},
    {&r_marksOnTriangleMeshes, "r_marksOnTriangleMeshes", "0", SAVED},
    {&r_aviMotionJpegQuality, "r_aviMotionJpegQuality", "90", SAVED},
    {&r_screenshotJpegQuality, "r_screenshotJpegQuality", "90", SAVED},
};

// Every row here is latched. The globals named here stay null until the first call that asks for
// the window's variables, so that call has to come before any code that reads them. Moving a row
// to the table above would have it registered again at calls made while the window stays open, and
// a waiting change would no longer be held back.
constexpr variable_t WINDOW_VARIABLES[] = {
    {&r_allowExtensions, "r_allowExtensions", "1", SAVED | CVAR_LATCHED | CVAR_DEVELOPER_ONLY},
    {&r_ext_compressed_textures, "r_ext_compressed_textures", "0", SAVED | CVAR_LATCHED | CVAR_DEVELOPER_ONLY},
    {&r_ext_multitexture, "r_ext_multitexture", "1", SAVED | CVAR_LATCHED | CVAR_DEVELOPER_ONLY},
    {&r_ext_compiled_vertex_array, "r_ext_compiled_vertex_array", "1", SAVED | CVAR_LATCHED | CVAR_DEVELOPER_ONLY},
    {&r_ext_texture_env_add, "r_ext_texture_env_add", "1", SAVED | CVAR_LATCHED | CVAR_DEVELOPER_ONLY},
    {&r_ext_texture_filter_anisotropic,
     "r_ext_texture_filter_anisotropic",
     "0",
     SAVED | CVAR_LATCHED,
     {VALIDATE_INTEGER, "0", "1"}},
    {&r_ext_max_anisotropy, "r_ext_max_anisotropy", "2", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "1", nullptr}},
    {&r_stencilbits, "r_stencilbits", "8", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "0", "8"}},
    {&r_ignorehwgamma, "r_ignorehwgamma", "0", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "0", "1"}},
    {&r_showsky, "r_showsky", "0", CVAR_LATCHED},
    {&r_device,
     "r_device",
     "-1",
     SAVED | CVAR_LATCHED,
     {VALIDATE_INTEGER, "-2", nullptr},
     "Select physical device to render:\n"
     " 0+ - use explicit device index\n"
     " -1 - first discrete GPU\n"
     " -2 - first integrated GPU"},
    {&r_fbo, "r_fbo", "0", SAVED | CVAR_LATCHED},
    {&r_hdr, "r_hdr", "0", SAVED | CVAR_LATCHED},
    {&r_bloom, "r_bloom", "0", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "0", "1"}},
    {&r_bloom_threshold, "r_bloom_threshold", "0.6", SAVED | CVAR_LATCHED, {VALIDATE_FLOAT, "0.01", "1"}},
    {&r_bloom_intensity, "r_bloom_intensity", "0.5", SAVED | CVAR_LATCHED, {VALIDATE_FLOAT, "0.01", "2"}},
    {&r_ext_multisample, "r_ext_multisample", "0", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "0", "64"}},
    {&r_ext_supersample, "r_ext_supersample", "0", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "0", "1"}},
    {&r_ext_alpha_to_coverage, "r_ext_alpha_to_coverage", "0", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "0", "1"}},
    {&r_renderWidth, "r_renderWidth", "800", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "96", nullptr}},
    {&r_renderHeight, "r_renderHeight", "600", SAVED | CVAR_LATCHED, {VALIDATE_INTEGER, "72", nullptr}},
    {&r_renderScale,
     "r_renderScale",
     "0",
     SAVED | CVAR_LATCHED,
     {VALIDATE_INTEGER, "0", "4"},
     "Scaling mode to be used with custom render resolution:\n"
     " 0 - disabled\n"
     " 1 - nearest filtering, stretch to full size\n"
     " 2 - nearest filtering, preserve aspect ratio (black bars on sides)\n"
     " 3 - linear filtering, stretch to full size\n"
     " 4 - linear filtering, preserve aspect ratio (black bars on sides)\n"},
};

// Works through the rows in order and may run again over the same table; each global then takes
// whatever handle the engine returns this time.
void Register(std::span<const variable_t> variables) {
    for (const variable_t& variable : variables) {
        // The handle goes to the global and to a local name at once, since the calls below need it
        // too. They can only follow this one, which is what yields the handle.
        cvar_t* var = *variable.pointer = ri.Cvar_Get(variable.name, variable.defaultValue, variable.flags);
        const range_t& range = variable.range;
        // The kind comes last in this call, though it stands first in range_t.
        if (range.kind != VALIDATE_NONE) ri.Cvar_SetValidation(var, range.min, range.max, range.kind);
        // Rows without a description skip the call, so the engine is never handed a null text from
        // here.
        if (variable.description) ri.Cvar_SetDescription(var, variable.description);
    }
}

}  // namespace

// The first call of all has to pass true, or the window's globals would still be null afterwards.
// Later calls may pass false to refresh only the general ones.
void R_RegisterVariables(bool windowVariables) {
    Register(VARIABLES);
    // Leaves the window's handles and the modified flag of r_device as they were, so a change of
    // device noted earlier is still there to be found.
    if (!windowVariables) return;

    Register(WINDOW_VARIABLES);
    // Must follow the registration above, because r_device is null before the first one and
    // registering may itself touch the flag.
    r_device->modified = false;  // from here on a change means another device, and so another window
}
