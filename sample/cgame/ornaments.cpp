// Mirrors and models that the map places and that the server knows nothing of.
#include "cgame/game.h"

namespace {

constexpr int MAX_ORNAMENTS = 32;

struct ornament_t {
    refEntity_t entity;
    int32_t framesPerSecond;
};

struct {
    ornament_t list[MAX_ORNAMENTS];
    int count;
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

// Reads keys and values up to the closing brace.
void ReadEntity() {
    ornament_t ornament = {{.fxFlags = RFX_WRAP_FRAMES, .axes = AXIS_IDENTITY, .color = RGBA_WHITE}};
    refEntity_t& entity = ornament.entity;

    for (text_t key, value; ReadToken(key) && !Text_Equal(key.chars, "}") && ReadToken(value);) {
        if (Text_Equal(key.chars, "origin")) entity.position = entity.oldPosition = ParsePosition(value.chars);
        if (Text_Equal(key.chars, "mesh")) entity.model = SystemCall(trap_R_RegisterModel, value.chars);
        if (Text_Equal(key.chars, "fps")) ornament.framesPerSecond = Text_ToInt(value.chars);
        if (Text_Equal(key.chars, "classname") && Text_Equal(value.chars, "misc_mirror"))
            entity.kind = REFENT_PORTAL_SURFACE;
    }

    const bool isOrnament = entity.model != 0 || entity.kind == REFENT_PORTAL_SURFACE;
    if (isOrnament && ornaments.count < MAX_ORNAMENTS) ornaments.list[ornaments.count++] = ornament;
}

void Animate(refEntity_t& entity, int32_t framesPerSecond) {
    const int32_t thousandths = game.time % MSEC_PER_SECOND * framesPerSecond;
    entity.oldFrameNum = game.time / MSEC_PER_SECOND * framesPerSecond + thousandths / MSEC_PER_SECOND;
    entity.frameNum = entity.oldFrameNum + 1;
    entity.lerpBack = 1 - static_cast<float>(thousandths % MSEC_PER_SECOND) / MSEC_PER_SECOND;
}

}  // namespace

void Ornaments_Init() {
    ornaments.count = 0;
    for (text_t brace; ReadToken(brace);) ReadEntity();
}

void Ornaments_AddToScene() {
    for (int i = 0; i < ornaments.count; ++i) {
        ornament_t& ornament = ornaments.list[i];
        if (ornament.framesPerSecond > 0) Animate(ornament.entity, ornament.framesPerSecond);
        SystemCall(trap_R_AddRefEntityToScene, &ornament.entity);
    }
}
