// Mirrors, windows onto what a camera sees, and models that the map places and that the server knows nothing of.
#include "cgame/game.h"

namespace {

constexpr int MAX_ORNAMENTS = 32;
constexpr int NAME_SIZE = 32;
constexpr float RADIANS_PER_DEGREE = 3.14159265f / 180;

struct ornament_t {
    refEntity_t entity;
    int32_t framesPerSecond;
    char camera[NAME_SIZE];  // that a window looks through
};

struct camera_t {
    char name[NAME_SIZE];
    vector3_t origin;
    int32_t yaw;  // in degrees
};

struct {
    ornament_t list[MAX_ORNAMENTS];
    int count;
    camera_t cameras[MAX_ORNAMENTS];
    int cameraCount;
} ornaments;

bool ReadToken(text_t& token) {
    return SystemCall(trap_GetEntityToken, token.chars, sizeof token.chars);
}

// Whole numbers are exact enough.
vector3_t ParsePosition(const char* text) {
    vector3_t position = {};
    for (int i = 0; i < 3; ++i) {
        position[i] = static_cast<float>(Text_ToInt(text));
        while (*text != '\0' && *text++ != ' ') continue;
    }
    return position;
}

void CopyName(char (&name)[NAME_SIZE], const char* text) {
    int length = 0;
    for (; text[length] != '\0' && length + 1 < NAME_SIZE; ++length) name[length] = text[length];
    name[length] = '\0';
}

// Reads keys and values up to the closing brace.
void ReadEntity() {
    ornament_t ornament = {{.fxFlags = RFX_WRAP_FRAMES, .axes = AXIS_IDENTITY, .color = RGBA_WHITE}};
    refEntity_t& entity = ornament.entity;
    camera_t camera = {};
    bool isCamera = false;

    for (text_t key, value; ReadToken(key) && !Text_Equal(key.chars, "}") && ReadToken(value);) {
        if (Text_Equal(key.chars, "origin")) entity.position = entity.oldPosition = ParsePosition(value.chars);
        if (Text_Equal(key.chars, "mesh")) entity.model = SystemCall(trap_R_RegisterModel, value.chars);
        if (Text_Equal(key.chars, "fps")) ornament.framesPerSecond = Text_ToInt(value.chars);
        if (Text_Equal(key.chars, "target")) CopyName(ornament.camera, value.chars);
        if (Text_Equal(key.chars, "targetname")) CopyName(camera.name, value.chars);
        if (Text_Equal(key.chars, "angle")) camera.yaw = Text_ToInt(value.chars);
        if (Text_Equal(key.chars, "classname")) {
            if (Text_Equal(value.chars, "misc_mirror") || Text_Equal(value.chars, "misc_portal_surface"))
                entity.kind = REFENT_PORTAL_SURFACE;
            isCamera = Text_Equal(value.chars, "misc_portal_camera");
        }
    }

    if (isCamera && ornaments.cameraCount < MAX_ORNAMENTS) {
        camera.origin = entity.position;
        ornaments.cameras[ornaments.cameraCount++] = camera;
    }
    const bool isOrnament = entity.model != 0 || entity.kind == REFENT_PORTAL_SURFACE;
    if (isOrnament && ornaments.count < MAX_ORNAMENTS) ornaments.list[ornaments.count++] = ornament;
}

// A unit vector at right angles to the direction, along the axis that the direction leans least towards.
vector3_t Perpendicular(vector3_t direction) {
    int least = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (__builtin_fabsf(direction[axis]) < __builtin_fabsf(direction[least])) least = axis;
    vector3_t along = {};
    along[least] = 1;
    const vector3_t away = along - direction * Vec3_Dot(along, direction);
    return away / SystemCallFloat(trap_Sqrt, Vec3_Dot(away, away));
}

// A window looks out of its camera the way that the camera faces, turned about that way as the renderer expects of
// axes made from the direction alone. One without a camera is a mirror.
void AimWindows() {
    for (int i = 0; i < ornaments.count; ++i) {
        ornament_t& window = ornaments.list[i];
        if (window.camera[0] == '\0') continue;
        for (int j = 0; j < ornaments.cameraCount; ++j) {
            const camera_t& camera = ornaments.cameras[j];
            if (!Text_Equal(camera.name, window.camera)) continue;
            const float yaw = static_cast<float>(camera.yaw) * RADIANS_PER_DEGREE;
            const vector3_t forward = {SystemCallFloat(trap_Cos, yaw), SystemCallFloat(trap_Sin, yaw), 0};
            const vector3_t side = -Perpendicular(forward);
            window.entity.oldPosition = camera.origin;
            window.entity.axes = {{forward, side, Vec3_Cross(forward, side)}};
        }
    }
}

void Animate(refEntity_t& entity, int32_t framesPerSecond) {
    const int32_t thousandths = game.time % MSEC_PER_SECOND * framesPerSecond;
    entity.oldFrameNum = game.time / MSEC_PER_SECOND * framesPerSecond + thousandths / MSEC_PER_SECOND;
    entity.frameNum = entity.oldFrameNum + 1;
    entity.lerpBack = 1 - static_cast<float>(thousandths % MSEC_PER_SECOND) / MSEC_PER_SECOND;
}

}  // namespace

void Ornaments_Init() {
    Mem_Fill(&ornaments, 0, sizeof ornaments);
    for (text_t brace; ReadToken(brace);) ReadEntity();
    AimWindows();
}

void Ornaments_AddToScene() {
    for (int i = 0; i < ornaments.count; ++i) {
        ornament_t& ornament = ornaments.list[i];
        if (ornament.framesPerSecond > 0) Animate(ornament.entity, ornament.framesPerSecond);
        SystemCall(trap_R_AddRefEntityToScene, &ornament.entity);
    }
}
