// The scene as the runner sees it.
#include "cgame/game.h"
#include "shared/movement.h"

namespace {

constexpr float RADIANS_PER_DEGREE = 3.14159265f / 180;

// 90 degrees across a 4:3 window; a wider one shows more.
constexpr float HALF_FIELD_TANGENT = 0.75f;

constexpr int MAX_DOOR_MODELS = 256;

// The eye follows a step up or down at this many units a second.
constexpr float STEP_FOLLOW_SPEED = 140;
// Height changes below this are followed directly, as are those above LARGEST_STEP, so slopes and
// long moves do not make the eye trail.
constexpr float SMALLEST_STEP = 6;
constexpr float LARGEST_STEP = 24;

constexpr rgba_t RUNNER_COLORS[] = {{240, 150, 40, 255}, {70, 170, 240, 255}, {120, 210, 90, 255}, {220, 90, 170, 255}};

// A bit of a corner's number chooses the box's high side in x, y and z.
constexpr int BOX_FACES[][4] = {{0, 2, 6, 4}, {0, 4, 5, 1}, {1, 5, 7, 3}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
// In the order of BOX_FACES: low x, low y, high x, high y, bottom, top. Opposite walls match, and
// the top is brightest.
constexpr int FACE_BRIGHTNESS[] = {190, 150, 190, 150, 100, 255};

struct {
    refHandle_t doorModels[MAX_DOOR_MODELS];
    refHandle_t runnerShader;

    int32_t lastTime;
    float lastHeight;
    bool wasOnGround;
    // How far the eye is still behind the runner's height: positive after a step up, negative
    // after a step down.
    float eyeLag;
} view;

float Sine(float degrees) {
    return SystemCallFloat(trap_Sin, degrees * RADIANS_PER_DEGREE);
}

float Cosine(float degrees) {
    return SystemCallFloat(trap_Cos, degrees * RADIANS_PER_DEGREE);
}

// Takes the tangent of half the angle and gives the whole angle in degrees: a tangent of 1 gives
// 90.
float FieldOfView(float halfTangent) {
    return 2 * SystemCallFloat(trap_Atan2, halfTangent, 1.0f) / RADIANS_PER_DEGREE;
}

// Changes the state in `view`, so it must be called just once per frame. After a step up of 16, a
// frame of 10 ms takes off 1.4 and the eye sits 14.6 below its usual height; the rest is gone in
// about 114 ms.
float EyeHeight() {
    const bool onGround = game.runner.groundEntityNum != ENTITY_NONE;
    const float rise = game.runner.origin.z - view.lastHeight;
    const float size = __builtin_fabsf(rise);
    // Both frames must be on the ground, so that jumps and landings are not smoothed.
    if (onGround && view.wasOnGround && size >= SMALLEST_STEP && size <= LARGEST_STEP) view.eyeLag += rise;

    // The absolute value keeps the amount from going negative if the time steps back, which would
    // make the lag grow.
    const float follow =
        __builtin_fabsf(static_cast<float>(game.time - view.lastTime)) * STEP_FOLLOW_SPEED / MSEC_PER_SECOND;
    // Moves the lag towards zero from either side, and sets it to zero when it is near enough that
    // a full move would overshoot.
    view.eyeLag = __builtin_fabsf(view.eyeLag) <= follow ? 0 : view.eyeLag + (view.eyeLag > 0 ? -follow : follow);

    view.lastTime = game.time;
    view.lastHeight = game.runner.origin.z;
    view.wasOnGround = onGround;
    return RUNNER_EYE_HEIGHT - view.eyeLag;
}

void AddDoor(const entityState_t& door) {
    const vector3_t position = Path_Position(door.pos, game.time);
    const refEntity_t model = {.model = View_DoorModel(door),
                               .axes = AXIS_IDENTITY,
                               .position = position,
                               .oldPosition = position,
                               .color = RGBA_WHITE};
    SystemCall(trap_R_AddRefEntityToScene, &model);
}

void AddLamp(const entityState_t& lamp) {
    constexpr float BYTE_SHARE = 1.0f / 255;
    const vector3_t position = Path_Position(lamp.pos, game.time);
    // Four bytes are packed into one number: red, green and blue from the lowest up, then the
    // radius divided by four. A top byte of 50 gives a radius of 200.
    const auto part = [&lamp](int byte) { return static_cast<float>(lamp.constantLight >> (8 * byte) & 0xff); };
    SystemCall(trap_R_AddLightToScene, &position, 4 * part(3), part(0) * BYTE_SHARE, part(1) * BYTE_SHARE,
               part(2) * BYTE_SHARE);
}

vector3_t RunnerPosition(const entityState_t& runner) {
    // Looks for the same runner in the previous snapshot. One that was not there, or that has
    // teleported since, is drawn at its latest place without blending.
    for (int i = 0; i < game.previous->entityCount; ++i) {
        const entityState_t& before = game.previous->entities[i];
        if (before.number == runner.number && !((before.eFlags ^ runner.eFlags) & RUNNER_TELEPORT_BIT))
            return Vec3_MA(before.pos.trBase, Predict_SnapshotShare(), runner.pos.trBase - before.pos.trBase);
    }
    return runner.pos.trBase;
}

// Whole-number scaling that leaves alpha as it is: 200 at a brightness of 150 gives 117.
rgba_t Shaded(rgba_t color, int brightness) {
    const auto scale = [brightness](uint8_t value) { return static_cast<uint8_t>(value * brightness / UINT8_MAX); };
    return {scale(color.r), scale(color.g), scale(color.b), color.a};
}

void AddRunner(const entityState_t& runner) {
    const vector3_t position = RunnerPosition(runner);
    // The colour follows from the entity number, so a runner keeps it from frame to frame; numbers
    // four apart share one.
    const rgba_t color = RUNNER_COLORS[runner.number % (sizeof RUNNER_COLORS / sizeof(rgba_t))];

    for (int face = 0; face < 6; ++face) {
        polyVertex_t corners[4];
        for (int i = 0; i < 4; ++i) {
            corners[i] = {position, {}, Shaded(color, FACE_BRIGHTNESS[face])};
            // Corner 6 is 110 in binary, so it takes the low side in x and the high sides in y and
            // z.
            for (int axis = 0; axis < 3; ++axis)
                corners[i].position[axis] += (BOX_FACES[face][i] >> axis & 1 ? RUNNER_BOX.maxs : RUNNER_BOX.mins)[axis];
        }
        SystemCall(trap_R_AddPolyToScene, view.runnerShader, 4, corners);
    }
}

}  // namespace

void View_Init() {
    // Assigning the whole struct also clears the members not named, so no door models or eye lag
    // are carried over from an earlier map.
    view = {.runnerShader = SystemCall(trap_R_RegisterShader, "gfx/runner")};
    // Inline model 0 is the world itself, so doors start at 1 and slot 0 stays empty.
    for (int i = 1; i < SystemCall(trap_CM_NumInlineModels) && i < MAX_DOOR_MODELS; ++i)
        view.doorModels[i] = SystemCall(trap_R_RegisterModel, text_t{}.Add("*").Add(i).chars);
}

refHandle_t View_DoorModel(const entityState_t& door) {
    // The unsigned remainder keeps any index from the server inside the table, even a negative
    // one.
    return view.doorModels[static_cast<uint32_t>(door.modelindex) % MAX_DOOR_MODELS];
}

axis_t View_Axes() {
    const float pitch = game.runner.viewangles[ANGLE_PITCH];
    const float yaw = game.runner.viewangles[ANGLE_YAW];
    // A positive pitch looks down, hence the minus: a pitch of 90 gives a forward of 0, 0, -1.
    const vector3_t forward = {Cosine(pitch) * Cosine(yaw), Cosine(pitch) * Sine(yaw), -Sine(pitch)};
    // Roll is not used, so this stays level. At a yaw of 0 it points along y, and its cross
    // product with forward points up.
    const vector3_t left = {-Sine(yaw), Cosine(yaw), 0};
    return {{forward, left, Vec3_Cross(forward, left)}};
}

void View_Draw() {
    // Must come before anything is added, or the last frame's entities would be drawn again.
    SystemCall(trap_R_ClearScene);
    Ornaments_AddToScene();
    for (int i = 0; i < game.latest->entityCount; ++i) {
        const entityState_t& entity = game.latest->entities[i];
        if (entity.eType == KIND_DOOR) AddDoor(entity);
        if (entity.eType == KIND_LAMP) AddLamp(entity);
        if (entity.eType == KIND_RUNNER) AddRunner(entity);
    }

    // The vertical field is fixed and the horizontal one grows with the window: 16:9 gives 0.75 *
    // 1.78 = 1.33, about 106 degrees.
    const float aspect = static_cast<float>(game.video.render_width) / static_cast<float>(game.video.render_height);
    sceneDef_t scene = {.width = game.video.render_width,
                        .height = game.video.render_height,
                        .fovX = FieldOfView(HALF_FIELD_TANGENT * aspect),
                        .fovY = FieldOfView(HALF_FIELD_TANGENT),
                        .eyeOrigin = game.runner.origin + vector3_t{0, 0, EyeHeight()},
                        .eyeAxes = View_Axes(),
                        .timeMs = game.time};
    // Tells the renderer which areas are closed off from the runner, as the server saw it in the
    // latest snapshot.
    Mem_Copy(scene.areaMask, game.latest->areaMask, sizeof scene.areaMask);
    SystemCall(trap_R_RenderScene, &scene);
}
