// The renderer's console variables.
#pragma once

#include "common/cvar.h"

// Those that shape the window and the device are registered only when asked, so that a change to one of them stays
// latched for as long as the window is open.
void R_RegisterVariables(bool windowVariables);

// r_dlightMode: how dynamic lights are drawn.
enum dlightMode_t { DLIGHT_PROJECTED, DLIGHT_WORLD_PIXELS, DLIGHT_ALL_PIXELS };

// cg_shadows: what models cast. Blobs are the client-game module's own work.
enum shadowMode_t { SHADOWS_NONE, SHADOWS_BLOB, SHADOWS_STENCIL, SHADOWS_PROJECTED };

// Textures and colour.
inline cvar_t* r_overBrightBits;
inline cvar_t* r_mapOverBrightBits;
inline cvar_t* r_intensity;
inline cvar_t* r_gamma;
inline cvar_t* r_ignorehwgamma;
inline cvar_t* r_greyscale;
inline cvar_t* r_mapGreyScale;
inline cvar_t* r_dither;
inline cvar_t* r_defaultImage;
inline cvar_t* r_simpleMipMaps;
inline cvar_t* r_picmip;
inline cvar_t* r_nomip;
inline cvar_t* r_neatsky;
inline cvar_t* r_roundImagesDown;
inline cvar_t* r_detailtextures;
inline cvar_t* r_texturebits;
inline cvar_t* r_textureMode;
inline cvar_t* r_ext_texture_filter_anisotropic;
inline cvar_t* r_ext_max_anisotropy;

// The world.
inline cvar_t* r_vertexLight;
inline cvar_t* r_fullbright;
inline cvar_t* r_mergeLightmaps;
inline cvar_t* r_vbo;
inline cvar_t* r_subdivisions;
inline cvar_t* r_lodCurveError;
inline cvar_t* r_facePlaneCull;
inline cvar_t* r_fastsky;
inline cvar_t* r_drawSun;
inline cvar_t* r_noportals;
inline cvar_t* r_marksOnTriangleMeshes;

// Views.
inline cvar_t* r_znear;
inline cvar_t* r_zproj;
inline cvar_t* r_stereoSeparation;
inline cvar_t* r_maxpolys;
inline cvar_t* r_maxpolyverts;

// Entities.
inline cvar_t* r_lodbias;
inline cvar_t* r_lodscale;
inline cvar_t* r_ambientScale;
inline cvar_t* r_directedScale;
inline cvar_t* cg_shadows;
inline cvar_t* r_railWidth;
inline cvar_t* r_railCoreWidth;
inline cvar_t* r_railSegmentLength;
inline cvar_t* r_offsetfactor;
inline cvar_t* r_offsetunits;

// Dynamic lights and flares.
inline cvar_t* r_dynamiclight;
inline cvar_t* r_dlightMode;
inline cvar_t* r_dlightScale;
inline cvar_t* r_dlightIntensity;
inline cvar_t* r_dlightSaturation;
inline cvar_t* r_dlightBacks;
inline cvar_t* r_flares;
inline cvar_t* r_flareSize;
inline cvar_t* r_flareFade;
inline cvar_t* r_flareCoeff;

// The device and the finished image.
inline cvar_t* r_device;
inline cvar_t* r_presentBits;
inline cvar_t* r_stencilbits;
inline cvar_t* r_fbo;
inline cvar_t* r_hdr;
inline cvar_t* r_bloom;
inline cvar_t* r_bloom_threshold;
inline cvar_t* r_bloom_intensity;
inline cvar_t* r_ext_multisample;
inline cvar_t* r_ext_supersample;
inline cvar_t* r_ext_alpha_to_coverage;
inline cvar_t* r_renderWidth;
inline cvar_t* r_renderHeight;
inline cvar_t* r_renderScale;
inline cvar_t* r_aviMotionJpegQuality;
inline cvar_t* r_screenshotJpegQuality;

// For developers.
inline cvar_t* r_singleShader;
inline cvar_t* r_colorMipLevels;
inline cvar_t* r_showImages;
inline cvar_t* r_debuglight;
inline cvar_t* r_debugSort;
inline cvar_t* r_printShaders;
inline cvar_t* r_nocurves;
inline cvar_t* r_drawworld;
inline cvar_t* r_lightmap;
inline cvar_t* r_portalOnly;
inline cvar_t* r_skipBackEnd;
inline cvar_t* r_norefresh;
inline cvar_t* r_drawentities;
inline cvar_t* r_nocull;
inline cvar_t* r_novis;
inline cvar_t* r_showcluster;
inline cvar_t* r_speeds;
inline cvar_t* r_debugSurface;
inline cvar_t* r_nobind;
inline cvar_t* r_showtris;
inline cvar_t* r_shownormals;
inline cvar_t* r_clear;
inline cvar_t* r_lockpvs;
inline cvar_t* r_showsky;

// Kept for the configuration files and menus that name them.
inline cvar_t* r_ignoreGLErrors;
inline cvar_t* r_finish;
inline cvar_t* r_drawBuffer;
inline cvar_t* r_allowExtensions;
inline cvar_t* r_ext_compressed_textures;
inline cvar_t* r_ext_multitexture;
inline cvar_t* r_ext_compiled_vertex_array;
inline cvar_t* r_ext_texture_env_add;
inline cvar_t* r_saveFontData;
