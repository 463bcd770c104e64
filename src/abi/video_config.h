// The state of the display, as the platform layer and the renderer fill it and as modules get a copy of it.
#pragma once

#include <stdint.h>

enum hardwareType_t : int32_t { HARDWARE_GENERIC = 0, HARDWARE_SMALL_TEXTURES = 3, HARDWARE_VERTEX_LIGHT_ONLY = 4 };

struct video_config_t {
    char renderer_text[1024];
    char vendor_text[1024];
    char version_text[1024];
    char extensions_text[8192];  // separated by blanks
    int32_t max_texture_size;
    int32_t texture_units;
    int32_t color_bits;
    int32_t depth_bits;
    int32_t stencil_bits;
    int32_t driver_type;    // always 0
    int32_t hardware_type;  // a hardwareType_t
    int32_t supports_hardware_gamma;
    int32_t texture_compression;
    int32_t texture_env_add;
    int32_t render_width;
    int32_t render_height;
    float window_aspect;
    int32_t display_hz;  // 0 when unknown
    int32_t is_fullscreen;
    int32_t stereo_enabled;
    int32_t smp_active;  // always 0
};
static_assert(sizeof(video_config_t) == 11332);
