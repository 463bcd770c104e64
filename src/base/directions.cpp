// The fixed directions: the vertexes of an icosahedron whose faces are divided four by four.
#include <algorithm>
#include <array>
#include <vector>

#include "base/geometry.h"

namespace {

// Splitting each edge in four gives the solid 10 * 4 * 4 + 2 = 162 distinct vertexes.
constexpr int FACE_DIVISIONS = 4;

// Modules know these by their numbers.
constexpr vector3_t FIRST_DIRECTIONS[] = {
    {-0.525731f, 0, 0.850651f},    {-0.442863f, 0.238856f, 0.864188f}, {-0.295242f, 0, 0.955423f},
    {-0.309017f, 0.5f, 0.809017f}, {-0.16246f, 0.262866f, 0.951056f},  {0, 0, 1},
};
constexpr vector3_t LAST_DIRECTION = {-0.688191f, -0.587785f, -0.425325f};

std::vector<vector3_t> IcosahedronCorners() {
    constexpr float SHORT = 0.52573111f;
    constexpr float LONG = 0.85065081f;

    std::vector<vector3_t> corners;
    // Four pairs of signs with three corners each give all twelve.
    for (const float s : {-SHORT, SHORT}) {
        for (const float l : {LONG, -LONG}) corners.insert(corners.end(), {{s, 0, l}, {0, l, s}, {l, s, 0}});
    }
    return corners;
}

void AddDirection(std::vector<vector3_t>& directions, vector3_t direction) {
    // Neighbouring faces compute the points of a shared edge separately, so rounding may differ
    // and the comparison needs a tolerance. The last direction is turned away here because
    // MakeDirections appends it itself.
    const auto isSame = [direction](vector3_t other) { return Vec3_Distance(direction, other) < 0.01f; };
    if (!isSame(LAST_DIRECTION) && std::ranges::none_of(directions, isSame)) directions.push_back(direction);
}

void AddFace(std::vector<vector3_t>& directions, vector3_t a, vector3_t b, vector3_t c) {
    for (int i = 0; i <= FACE_DIVISIONS; ++i) {
        for (int j = 0; i + j <= FACE_DIVISIONS; ++j) {
            // The weights add up to 4: i = 4 gives b itself, i = j = 1 gives 2a + b + c.
            // Normalizing makes a division by 4 needless.
            const vector3_t point =
                a * static_cast<float>(FACE_DIVISIONS - i - j) + b * static_cast<float>(i) + c * static_cast<float>(j);
            AddDirection(directions, Vec3_Normalized(point));
        }
    }
}

std::vector<vector3_t> MakeDirections() {
    // An index is a place in this list, so the seeds come first and the order of the loops below
    // fixes the rest.
    std::vector<vector3_t> directions{std::begin(FIRST_DIRECTIONS), std::end(FIRST_DIRECTIONS)};

    // Three corners make a face when each is less than a right angle from the others.
    const std::vector<vector3_t> corners = IcosahedronCorners();
    for (auto a = corners.begin(); a != corners.end(); ++a) {
        for (auto b = a + 1; b != corners.end(); ++b) {
            for (auto c = b + 1; c != corners.end(); ++c) {
                // The product is about 0.447 for adjacent corners and negative for all other
                // pairs.
                if (Vec3_Dot(*a, *b) > 0 && Vec3_Dot(*b, *c) > 0 && Vec3_Dot(*a, *c) > 0)
                    AddFace(directions, *a, *b, *c);
            }
        }
    }
    directions.push_back(LAST_DIRECTION);
    return directions;
}

const std::vector<vector3_t>& Directions() {
    static const std::vector<vector3_t> directions = MakeDirections();
    return directions;
}

}  // namespace

int Vec3_DirToByte(vector3_t direction) {
    int nearest = 0;
    // With a start of 0 and a strict comparison, a zero vector gives index 0, and of equally close
    // directions the lowest index wins.
    float best = 0;
    for (int i = 0; i < DIRECTION_COUNT; ++i) {
        const float closeness = Vec3_Dot(direction, Directions()[i]);
        if (closeness > best) {
            nearest = i;
            best = closeness;
        }
    }
    return nearest;
}

vector3_t Vec3_ByteToDir(int index) {
    return index >= 0 && index < DIRECTION_COUNT ? Directions()[index] : vector3_t{};
}
