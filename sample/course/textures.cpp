// The numbers here were chosen by eye, and mean no more than how the pictures look.
#include "course/textures.h"

#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "base/scalar.h"
#include "course/plan.h"

namespace {

constexpr vector3_t WHITE = {1, 1, 1};
constexpr vector3_t CREAM = {0.95f, 0.91f, 0.83f};
constexpr vector3_t GOLD = {0.93f, 0.73f, 0.3f};
constexpr vector3_t OXBLOOD = {0.62f, 0.17f, 0.13f};
constexpr float TURN = 2 * MATH_PI;

// From 0 to 1 for negative numbers as well: -0.25 gives 0.75.
float Fraction(float x) {
    return x - std::floor(x);
}

// A stone among its like.
struct cell_t {
    float u, v;    // within it, from -0.5 to 0.5
    float edge;    // the distance to the next one, in widths of the picture
    float chance;  // its own, from 0 to 1
};

// Every other row is moved along by `stagger` stones.
cell_t Cell(float u, float v, int columns, int rows, float stagger = 0) {
    const float y = v * static_cast<float>(rows);
    const int row = Math_FloatToInt(y);
    // With 3 columns moved by 0.5, u = 0.9 in the second row gives x = 3.2. The remainder below
    // makes that stone 0, so the stone cut by the right edge goes on at the left with the same
    // `chance`. A stagger needs an even number of rows to tile from top to bottom.
    const float x = u * static_cast<float>(columns) + stagger * static_cast<float>(row % 2);

    cell_t cell = {Fraction(x) - 0.5f, Fraction(y) - 0.5f, 0, Paint_Hash(Math_FloatToInt(x) % columns, row, columns)};
    // Dividing by the counts puts both distances in widths of the picture, so joints are equally
    // wide along the long and the short sides of a stone.
    cell.edge = std::min((0.5f - std::abs(cell.u)) / static_cast<float>(columns),
                         (0.5f - std::abs(cell.v)) / static_cast<float>(rows));
    return cell;
}

paint_t Masonry(float u, float v, const cell_t& cell, vector3_t dark, vector3_t light, vector3_t mortar,
                float roughness) {
    // Shifted by the stone's own number, so that the grain breaks off at the joints instead of
    // running on through the wall.
    const float grain = Paint_Noise(u + cell.chance, v, 16, 16, 5);
    // Noise added to the distance frays the joints; a low `roughness` leaves them straight.
    const float edge = cell.edge + 0.004f * roughness * Paint_Noise(u, v, 24, 24, 3, 9);
    const vector3_t stone =
        Paint_Mix(dark, light, cell.chance) * (1 + 0.07f * grain + 0.07f * Paint_Noise(u, v, 3, 3, 3, 4));
    // Mortar up to 0.001 from the joint and stone from 0.005, about 2.5 pixels of 512. The height
    // goes on rising until 0.011, which rounds the stone's edges.
    return {Paint_Mix(mortar, stone, Paint_Ramp(0.001f, 0.005f, edge)),
            0.004f * Paint_Ramp(0, 0.011f, edge) + 0.0035f * roughness * grain};
}

paint_t Wall(float u, float v) {
    paint_t paint =
        Masonry(u, v, Cell(u, v, 3, 6, 0.5f), {0.8f, 0.67f, 0.5f}, {0.91f, 0.81f, 0.65f}, {0.6f, 0.51f, 0.4f}, 1);
    // Sixteen times as many blots down as across, which draws them out into level streaks.
    paint.color *= 1 + 0.035f * Paint_Noise(u, v, 4, 64, 2, 2);
    return paint;
}

paint_t Ice(float u, float v) {
    const float streaks = Paint_Noise(u, v, 6, 2, 4, 11);
    // Noise passes through zero along winding lines, so a narrow ramp on its distance from zero
    // draws thin cracks. Water gets its crests in the same way.
    const float cracks = Paint_Ramp(0.02f, 0, std::abs(Paint_Noise(u, v, 5, 5, 3, 12)));
    return {Paint_Mix({0.66f, 0.8f, 0.9f}, {0.9f, 0.96f, 1}, 0.5f + 0.4f * streaks) * (1 - 0.2f * cracks),
            -0.002f * cracks};
}

paint_t Floor(float u, float v) {
    return Masonry(u, v, Cell(u, v, 4, 4, 0.5f), {0.7f, 0.66f, 0.6f}, {0.85f, 0.8f, 0.71f}, {0.42f, 0.41f, 0.33f},
                   0.8f);
}

// Bricks in a basket weave.
paint_t Track(float u, float v) {
    // Squares a quarter of the picture wide take turns: three upright bricks from 12 columns and 4
    // rows, or three lying ones from 4 and 12. Both grids have joints at the squares' edges, so no
    // brick is cut.
    const bool isTurned = (Math_FloatToInt(u * 4) + Math_FloatToInt(v * 4)) % 2 != 0;
    const cell_t brick = isTurned ? Cell(u, v, 12, 4) : Cell(u, v, 4, 12);
    return Masonry(u, v, brick, {0.66f, 0.36f, 0.25f}, {0.82f, 0.52f, 0.36f}, {0.52f, 0.42f, 0.34f}, 0.7f);
}

paint_t Tiles(float u, float v) {
    return Masonry(u, v, Cell(u, v, 8, 8), {0.25f, 0.6f, 0.68f}, {0.52f, 0.82f, 0.82f}, {0.85f, 0.88f, 0.84f}, 0.1f);
}

paint_t Chequers(float u, float v) {
    const vector3_t color = (u < 0.5f) == (v < 0.5f) ? CREAM : vector3_t{0.17f, 0.17f, 0.2f};
    return Masonry(u, v, Cell(u, v, 2, 2), color, color, {0.4f, 0.4f, 0.36f}, 0.3f);
}

// An eight-pointed star on each tile.
paint_t Niche(float u, float v) {
    const cell_t tile = Cell(u, v, 2, 2);
    const float x = std::abs(tile.u), y = std::abs(tile.v);
    // The greater of x and y measures an upright square, and their sum times 0.707 one turned by
    // 45 degrees. Taking the lesser joins the two squares into a star.
    const float star = std::min(std::max(x, y), (x + y) * 0.707f);

    // Painted in layers: turquoise inside the star and blue outside, then a cream outline about
    // 0.31, and last a gold heart up to 0.1.
    vector3_t color = Paint_Mix({0.2f, 0.55f, 0.66f}, {0.13f, 0.26f, 0.55f}, Paint_Ramp(0.3f, 0.32f, star));
    color = Paint_Mix(CREAM, color, Paint_Ramp(0.01f, 0.035f, std::abs(star - 0.31f)));
    color = Paint_Mix(GOLD, color, Paint_Ramp(0.1f, 0.12f, star));
    return Masonry(u, v, tile, color * 0.92f, color, {0.1f, 0.18f, 0.36f}, 0.1f);
}

paint_t Marble(float u, float v) {
    // One wave across and two down, whole numbers, so that the veins meet at the picture's edges.
    // The noise bends them, and they are darkest where the sine passes zero.
    const float vein = std::abs(Math_Sin((u + 2 * v) * TURN + 7 * Paint_Noise(u, v, 3, 3, 5, 3)));
    const vector3_t color = Paint_Mix(CREAM * 0.9f, CREAM, Paint_Ramp(0, 0.35f, vein));
    return {color * (0.98f + 0.05f * Paint_Noise(u, v, 8, 8, 4)), 0.001f * Paint_Noise(u, v, 32, 32, 3)};
}

paint_t Shaft(float u, float v) {
    // Eight hollows across, with sharp ridges between them where the sine is zero.
    const float flute = std::abs(Math_Sin(u * 8 * MATH_PI));
    return {Marble(u, v).color * (1 - 0.13f * flute), -0.02f * flute};
}

paint_t Plaster(float u, float v) {
    return {CREAM * (0.96f + 0.06f * Paint_Noise(u, v, 4, 4, 5)), 0.003f * Paint_Noise(u, v, 16, 16, 4, 5)};
}

// Two waves that cross, with a stud in each eye. The bands that carry it begin half-way down it.
paint_t Frieze(float u, float v) {
    // The distance from the nearer of the top and bottom edges: 0 at v = 0 and v = 1, and 0.5
    // half-way. The waves are therefore mirrored about the picture's edge and cross on it.
    const float y = std::abs(Fraction(v + 0.5f) - 0.5f);
    const float wave = std::abs(y - 0.26f * std::abs(Math_Sin(u * MATH_PI)));
    const float stud = std::hypot(u - 0.5f, y);
    const float raised =
        std::max({Paint_Ramp(0.05f, 0.03f, wave), Paint_Ramp(0.12f, 0.1f, stud), Paint_Ramp(0.38f, 0.4f, y)});
    return {Paint_Mix(OXBLOOD * (1.05f + 0.15f * Paint_Noise(u, v, 4, 4, 4)), CREAM, raised), 0.012f * raised};
}

paint_t Beam(float u, float v) {
    const float grain = Paint_Noise(u, v, 2, 48, 4);
    return {Paint_Mix({0.36f, 0.23f, 0.14f}, {0.56f, 0.39f, 0.24f}, 0.5f + 0.7f * grain), 0.002f * grain};
}

paint_t Bronze(float u, float v) {
    const float patina = Paint_Ramp(0.1f, 0.6f, Paint_Noise(u, v, 6, 6, 5, 8));
    return {Paint_Mix({0.58f, 0.42f, 0.2f}, {0.36f, 0.47f, 0.38f}, patina) *
            (1 + 0.15f * Paint_Noise(u, v, 32, 32, 3))};
}

// Sunken panels, each with a boss.
paint_t Door(float u, float v) {
    const cell_t panel = Cell(u, v, 4, 4);
    const float sunk = Paint_Ramp(0.025f, 0.04f, panel.edge);
    const float boss = Paint_Ramp(0.17f, 0.05f, std::hypot(panel.u, panel.v));
    // The frame stays at height 0, a panel lies at -0.012, and the boss comes up to 0.02 - 0.012 =
    // 0.008 in its middle.
    return {Paint_Mix(Bronze(u, v).color * (1.1f - 0.3f * sunk), GOLD, boss), 0.02f * boss - 0.012f * sunk};
}

// A sun on a swallow-tailed cloth that is twice as long as wide.
paint_t Banner(float u, float v) {
    const float x = std::abs(u - 0.5f);
    // How far inside the nearest border a point lies: the side, the top, or the notched bottom,
    // which is at v = 0.82 in the middle and v = 1 at the sides. Below 0 there is no cloth, and
    // alpha becomes 0.
    const float hem = std::min({0.5f - x, 2 * v, (0.82f + 0.36f * x - v) * 1.6f});
    const float radius = std::hypot(x, 2 * v - 0.75f);
    // Twelve rays, between 0.2 and 0.32 long. The gap at radius 0.165 parts the disc from them.
    const float rays = 0.26f + 0.06f * Math_Cos(12 * Math_Atan2(x, 2 * v - 0.75f));
    const float sun = Paint_Ramp(rays, rays - 0.015f, radius) * Paint_Ramp(0.005f, 0.02f, std::abs(radius - 0.165f));

    const vector3_t color =
        Paint_Mix(OXBLOOD * 1.1f, GOLD, std::max(sun, Paint_Ramp(0.03f, 0.02f, std::abs(hem - 0.06f))));
    // The folds are multiplied by v, so the cloth is flat where it hangs and waves most at the
    // bottom.
    return {color * (0.95f + 0.1f * Math_Sin(u * 3 * TURN + v * 2) * v), 0, hem > 0 ? 1.0f : 0.0f};
}

// Leaves on strands of different lengths; a later leaf covers an earlier one.
paint_t Ivy(float u, float v) {
    constexpr int STRANDS = 15, LEAVES = 22;
    // Green even where it is transparent, so that filtering at a leaf's edge does not blend in a
    // foreign colour.
    paint_t paint = {{0.2f, 0.33f, 0.12f}, 0, 0};
    for (int strand = 0; strand < STRANDS; ++strand) {
        const float x = 0.12f + 0.76f * static_cast<float>(strand) / (STRANDS - 1);
        // A leaf's middle strays at most 0.035 from its strand and its edge lies less than 0.03
        // beyond that, so nothing is lost by skipping.
        if (std::abs(u - x) > 0.1f) continue;

        const float length = (0.25f + 0.7f * Paint_Hash(strand, 0)) * Math_Sin(x * MATH_PI);
        for (int leaf = 0; leaf < LEAVES; ++leaf) {
            const float y = 0.04f + static_cast<float>(leaf) / LEAVES;
            if (y > length) break;

            const float dx = u - x - 0.07f * (Paint_Hash(strand, leaf, 1) - 0.5f);
            const float dy = v - y - 0.03f * (Paint_Hash(strand, leaf, 2) - 0.5f);
            // 1 at the leaf's rim. The extra weight on dx makes it narrow, and the one on dy makes
            // it reach further up than down. Leaves shrink down the strand; the divisor stays
            // above zero because y never passes 0.95.
            const float reach = (std::hypot(dx, dy) + 0.5f * std::abs(dx) + 0.3f * dy) / (0.042f - 0.018f * y);
            if (reach > 1) continue;
            paint = {Paint_Mix({0.2f, 0.38f, 0.13f}, {0.5f, 0.66f, 0.24f}, Paint_Hash(strand, leaf, 3)) *
                     (1.1f - 0.35f * reach)};
        }
    }
    return paint;
}

paint_t Water(float u, float v) {
    // The noise bends the place at which the crests are looked up. It may leave the range from 0
    // to 1, which Blots wraps.
    const float x = u + 0.05f * Paint_Noise(u, v, 4, 4, 2, 1), y = v + 0.05f * Paint_Noise(u, v, 4, 4, 2, 5);
    const float crest = Paint_Ramp(0.12f, 0, std::abs(Paint_Noise(x, y, 7, 7, 2, 11)));
    return {Paint_Mix({0.16f, 0.55f, 0.62f}, {0.72f, 0.93f, 0.95f}, crest * crest), 0, 0.2f + 0.14f * crest};
}

paint_t Glow(float u, float v) {
    // Reaches 0 at half a width, so the corners are black. Half-way out it is 0.5, which cubed
    // leaves 0.125.
    const float nearness = std::max(1 - 2 * std::hypot(u - 0.5f, v - 0.5f), 0.0f);
    return {WHITE * (nearness * nearness * nearness)};
}

// What polished brass shows of its surroundings.
paint_t Brass(float u, float v) {
    const float gleam = Paint_Ramp(-0.35f, 0.45f, Paint_Noise(u, v, 3, 5, 2, 6) + 0.7f * (0.5f - v));
    return {Paint_Mix({0.5f, 0.3f, 0.08f}, {1, 0.88f, 0.5f}, gleam)};
}

paint_t Clouds(float u, float v) {
    const float density = Paint_Noise(u, v, 4, 4, 6, 21);
    return {Paint_Mix(WHITE, {0.84f, 0.86f, 0.92f}, Paint_Ramp(0.25f, 0.6f, density)), 0,
            Paint_Ramp(0.02f, 0.42f, density)};
}

// `right` and `up` are those of one who looks at the side.
coursePicture_t SkySide(const char* suffix, vector3_t right, vector3_t up) {
    // Captures by value, because the painter goes on living in the returned picture after this
    // call.
    const auto painter = [=](float u, float v) {
        // Up crossed with right is the direction of sight: +x for "rt". Going up to 1 to each side
        // of it gives a view 90 degrees wide, so that the six sides meet at their edges.
        const vector3_t ray = Vec3_Normalized(Vec3_Cross(up, right) + right * (2 * u - 1) + up * (1 - 2 * v));
        const vector3_t blue = Paint_Mix({0.72f, 0.84f, 0.95f}, {0.25f, 0.47f, 0.86f}, Paint_Ramp(-0.2f, 0.8f, ray.z));
        // The mix is held at 1 up to a distance of about 0.044, which makes the sun's disc, and
        // fades beyond it.
        const float fromSun = Vec3_Distance(ray, Vec3_Normalized(TOWARDS_SUN));
        return paint_t{Paint_Mix(blue, {1, 0.98f, 0.9f}, std::min(1.3f * std::exp(-6 * fromSun), 1.0f))};
    };
    return {std::string{"env/afternoon_"} + suffix + ".tga", 128, 128, painter};
}

coursePicture_t Texture(const char* name, int width, int height, const painter_t& painter) {
    return {std::string{"textures/course/"} + name + ".tga", width, height, painter};
}

}  // namespace

std::vector<coursePicture_t> Course_Pictures() {
    // Nothing is painted here: each entry carries its size and the function that will paint it.
    return {
        Texture("wall", 512, 512, Wall),         Texture("floor", 512, 512, Floor),
        Texture("track", 512, 512, Track),       Texture("ceiling", 256, 256, Plaster),
        Texture("tiles", 256, 256, Tiles),       Texture("bank", 256, 256, Tiles),
        Texture("chequers", 128, 128, Chequers), Texture("niche", 256, 256, Niche),
        Texture("trim", 256, 256, Marble),       Texture("shaft", 256, 256, Shaft),
        Texture("frieze", 128, 128, Frieze),     Texture("beam", 256, 256, Beam),
        Texture("bronze", 128, 128, Bronze),     Texture("door", 512, 512, Door),
        Texture("banner", 128, 256, Banner),     Texture("ivy", 256, 256, Ivy),
        Texture("water", 256, 256, Water),       Texture("glow", 64, 64, Glow),
        Texture("brass", 64, 64, Brass),         Texture("clouds", 512, 512, Clouds),
        Texture("ice", 256, 256, Ice),           SkySide("rt", {0, -1, 0}, {0, 0, 1}),
        SkySide("lf", {0, 1, 0}, {0, 0, 1}),     SkySide("bk", {1, 0, 0}, {0, 0, 1}),
        SkySide("ft", {-1, 0, 0}, {0, 0, 1}),    SkySide("up", {0, -1, 0}, {-1, 0, 0}),
        SkySide("dn", {0, -1, 0}, {1, 0, 0}),
    };
}
