/*
 * Turns the lump of lightmaps into images, one for each lightmap or many tiled into atlases, and
 * works out where a given lightmap has gone. The layout returned by loading has to be passed on
 * when surfaces are placed, because image number, offset and size all follow from it.
 */
#include <algorithm>
#include <bit>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/world/loading.h"

namespace {

// In an atlas each lightmap's edge is repeated outwards, so that filtering never reaches its neighbour.
constexpr int TILE_BORDER = 2;
constexpr int TILE_SIDE = LIGHTMAP_SIDE + 2 * TILE_BORDER;
constexpr int MIN_ATLAS_SIDE = 256;

constexpr uint32_t LIGHTMAP_FLAGS = IMAGE_LIGHTMAP | IMAGE_NO_COLOR_CORRECTION | IMAGE_FULL_DEPTH | IMAGE_KEEP_SIZE;

struct pixelPosition_t {
    int x, y;
};

// Of the lightmap's first pixel in its image.
pixelPosition_t PositionInImage(const lightmapLayout_t& layout, int lightmap) {
    if (!layout.isMerged) return {0, 0};
    // With 3 columns and 2 rows, lightmap 10 is slot 4 of its atlas: column 1, row 1. The border
    // is added because the position is that of the first real pixel.
    const int slot = lightmap % (layout.columns * layout.rows);
    return {slot % layout.columns * TILE_SIDE + TILE_BORDER, slot / layout.columns * TILE_SIDE + TILE_BORDER};
}

void R_ConvertLightmap(std::span<const uint8_t> rgb, const lightmapLayout_t& layout, pixelPosition_t corner,
                       std::span<rgba_t> image) {
    const int border = layout.isMerged ? TILE_BORDER : 0;
    // Coordinates in the border are pulled back to the nearest edge pixel, so x = -2 reads column
    // 0. The write still goes to `corner` - 2, which lies inside the tile.
    const auto inside = [](int i) { return std::clamp(i, 0, LIGHTMAP_SIDE - 1); };

    for (int y = -border; y < LIGHTMAP_SIDE + border; ++y) {
        for (int x = -border; x < LIGHTMAP_SIDE + border; ++x) {
            const std::span pixel = rgb.subspan((inside(y) * LIGHTMAP_SIDE + inside(x)) * 3, 3);
            image[(corner.y + y) * layout.width + corner.x + x] =
                R_ShiftLightingColor({pixel[0], pixel[1], pixel[2], UINT8_MAX});
        }
    }
}

texImage_t* MakeImage(std::span<const uint8_t> lump, const lightmapLayout_t& layout, int image) {
    const int perImage = layout.columns * layout.rows;
    // The last atlas may be only partly filled, and an image past the last lightmap gets none at
    // all. What is not written stays as the vector initialised it.
    const int end = std::min((image + 1) * perImage, static_cast<int>(lump.size() / LIGHTMAP_BYTES));

    std::vector<rgba_t> pixels(static_cast<size_t>(layout.width) * layout.height);
    for (int i = image * perImage; i < end; ++i)
        R_ConvertLightmap(lump.subspan(size_t{LIGHTMAP_BYTES} * i), layout, PositionInImage(layout, i), pixels);

    const std::string name =
        layout.isMerged ? Str_Format("*mergedLightmap%d", image) : Str_Format("*lightmap%d", image);
    return R_CreateImage(name.c_str(), nullptr, Bytes_OfArray(pixels), layout.width, layout.height,
                         LIGHTMAP_FLAGS | (layout.isMerged ? IMAGE_CLAMP_TO_BORDER : IMAGE_CLAMP_TO_EDGE));
}

texCoord_t FractionOfImage(const lightmapLayout_t& layout, pixelPosition_t pixels) {
    return {static_cast<float>(pixels.x) / static_cast<float>(layout.width),
            static_cast<float>(pixels.y) / static_cast<float>(layout.height)};
}

}  // namespace

lightmapLayout_t R_ChooseLightmapAtlas(int lightmapCount, int maxTextureSize) {
    lightmapLayout_t layout = {true, MIN_ATLAS_SIDE, MIN_ATLAS_SIDE};
    const auto isFull = [&] { return layout.columns * layout.rows < lightmapCount; };
    const auto grow = [](int& side, int& tiles) {
        // A tile is added before rounding up, since a side that is already a power of two would
        // otherwise stay as it is.
        side = static_cast<int>(std::bit_ceil(static_cast<unsigned>(side + TILE_SIDE)));
        tiles = side / TILE_SIDE;
    };

    // The width grows first and the height only if that was not enough, so the height does not
    // overtake the width and testing the width covers both. If the limit is reached with lightmaps
    // left over, they go to further atlases.
    while (isFull() && layout.width < maxTextureSize) {
        grow(layout.width, layout.columns);
        if (isFull()) grow(layout.height, layout.rows);
    }
    return layout;
}

lightmapLayout_t R_LoadWorldLightmaps(std::span<const uint8_t> lump) {
    // Emptied first, so that the early return leaves no images of an earlier world behind.
    worldLightmaps = {};
    const int count = static_cast<int>(lump.size() / LIGHTMAP_BYTES);
    if (count == 0 || r_vertexLight->intValue || video.config.hardware_type == HARDWARE_VERTEX_LIGHT_ONLY) return {};

    const lightmapLayout_t layout =
        r_mergeLightmaps->intValue ? R_ChooseLightmapAtlas(count, video.config.max_texture_size) : lightmapLayout_t{};
    const int perImage = layout.columns * layout.rows;

    // Maps with one lightmap may name a second, which is black.
    const int imageCount = layout.isMerged ? (count + perImage - 1) / perImage : std::max(count, 2);
    // For atlases the count is rounded up: 7 lightmaps at 6 to an image make (7 + 5) / 6 = 2.
    const std::span images = R_HunkArray<texImage_t*>(imageCount);
    for (int i = 0; i < imageCount; ++i) images[i] = MakeImage(lump, layout, i);

    worldLightmaps = {images, FractionOfImage(layout, {LIGHTMAP_SIDE, LIGHTMAP_SIDE})};
    return layout;
}

lightmapPlace_t R_PlaceLightmap(const lightmapLayout_t& layout, int lightmap) {
    // A negative number names no lightmap and is passed on unchanged in place of an image number.
    if (lightmap < 0) return {lightmap};
    return {lightmap / (layout.columns * layout.rows), FractionOfImage(layout, PositionInImage(layout, lightmap)),
            FractionOfImage(layout, {LIGHTMAP_SIDE, LIGHTMAP_SIDE})};
}
