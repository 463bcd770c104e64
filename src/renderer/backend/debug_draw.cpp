/*
 * Draws the image browser and the debug polygons through the batch's immediate draws. The browser
 * goes through the images and gives each a cell of a fixed grid. For the polygons, the collision
 * model calls RB_DrawDebugFacet back with one polygon at a time, which is culled here, then filled
 * and outlined.
 */
#include "renderer/backend/debug_draw.h"

#include <algorithm>
#include <vector>

#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/pipeline.h"

namespace {

constexpr int BROWSER_COLUMNS = 20;
constexpr int BROWSER_ROWS = 15;

// With this value of r_showImages, tiles are scaled by their image's size over the next.
constexpr int SHOW_IMAGES_TO_SCALE = 2;
constexpr float FULL_TILE_TEXELS = 512;

constexpr float MIN_NORMAL_LENGTH = 1e-5f;

void DrawTile(texImage_t* image, float x, float y, float width, float height) {
    // The order of a triangle strip, top left, top right, bottom left, bottom right, so no indexes
    // are needed. The same table serves as texture coordinates.
    constexpr std::array<texCoord_t, 4> STRIP = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    for (size_t i = 0; i < STRIP.size(); ++i) {
        tess.positions[i] = vector3_t{x + STRIP[i].s * width, y + STRIP[i].t * height, 0};
        tess.layerColors[0][i] = RGBA_WHITE;
    }
    tess.usedVertexes = STRIP.size();

    RB_DrawTextured(vk_pipes.image_browser_pipe, image, STRIP.data(), false);
    tess.usedVertexes = 0;
}

// A polygon is seen from the side on which its points run clockwise.
bool FacesAway(std::span<const vector3_t> points) {
    // The first three points may lie on one line and give no normal, so later points are tried
    // until one does. A polygon without any normal counts as facing away, and so does one seen
    // edge-on.
    for (size_t i = 2; i < points.size(); ++i) {
        const vector3_t normal = Vec3_Cross(points[i] - points[0], points[1] - points[0]);
        if (Vec3_Length(normal) > MIN_NORMAL_LENGTH)
            return Vec3_Dot(normal, points[0] - backEnd.view.orient.origin) >= 0;
    }
    return true;
}

void RB_DrawDebugFacet(int colorBits, std::span<const vector3_t> points) {
    // A fan of n points becomes 3 * (n - 2) vertexes and its outline 2 * n. The limit of 333
    // points gives 993 and 666, which both fit the batch.
    points = points.first(std::min<size_t>(points.size(), SHADER_MAX_VERTEXES / 3));
    if (FacesAway(points)) return;

    std::vector<vector3_t> fan, outline;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i >= 2) fan.insert(fan.end(), {points[0], points[i - 1], points[i]});
        // The remainder joins the last point to the first.
        outline.insert(outline.end(), {points[i], points[(i + 1) % points.size()]});
    }

    // Bits 0, 1 and 2 switch on red, green and blue: 5 gives magenta.
    const auto channel = [colorBits](int bit) -> uint8_t { return colorBits >> bit & 1 ? UINT8_MAX : 0; };
    const uint8_t grey = colorState.identityLightByte;
    RB_DrawPoints(vk_pipes.debug_fill_pipe, fan, {channel(0), channel(1), channel(2), UINT8_MAX});
    RB_DrawPoints(vk_pipes.debug_outline_pipe, outline, {grey, grey, grey, UINT8_MAX});
}

}  // namespace

void RB_DrawImageBrowser() {
    RB_Enter2D();
    vk_clear_color_attachment({0, 0, 0, 1});

    // Tiles are whole pixels.
    const int tilePixelsWide = video.config.render_width / BROWSER_COLUMNS;
    const int tilePixelsHigh = video.config.render_height / BROWSER_ROWS;
    const auto tileWidth = static_cast<float>(tilePixelsWide);
    const auto tileHeight = static_cast<float>(tilePixelsHigh);
    // An image of 256 texels fills half a tile, and one of 1024 reaches over two. Width and height
    // are scaled apart.
    const auto scale = [](uint32_t texels) {
        return r_showImages->intValue == SHOW_IMAGES_TO_SCALE ? static_cast<float>(texels) / FULL_TILE_TEXELS : 1;
    };

    int tile = 0;
    for (texImage_t* image : R_Images()) {
        // Tile 19 ends the first row, and tile 20 begins the second at column 0. Tiles from 300 on
        // fall below the picture.
        const int column = tile % BROWSER_COLUMNS;
        const int row = tile / BROWSER_COLUMNS;
        DrawTile(image, static_cast<float>(column) * tileWidth, static_cast<float>(row) * tileHeight,
                 tileWidth * scale(image->texture.desc.width), tileHeight * scale(image->texture.desc.height));
        ++tile;
    }
}

void RB_DrawDebugSurface() {
    ri.CM_DebugSurfaceDraw(RB_DrawDebugFacet);
}
