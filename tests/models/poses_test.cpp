/*
 * Loads one small arm model through several file formats and checks that its vertexes, normals,
 * tags and bounds come out where the joints put them. A test writes a description to bytes,
 * registers them as a model, and then either tessellates an entity into the shared batch or asks
 * for a tag. Tessellating starts a new batch, so the expectations about one pose have to come
 * before the next call. The last two tests cover IQM alone: joints that rest in their bind pose,
 * and vertex arrays patched into a finished file.
 */
#include "base/bytes.h"
#include "models/model_test.h"

namespace {

using Poses = ModelTest;

TEST_F(Poses, TheArmBendsAlikeInEveryFormat) {
    modelDesc_t arm = Test_Arm();
    // The second copy of the mesh shows whether indexes are moved up by the vertexes already in
    // the batch: 0, 2, 1 must return as 3, 5, 4.
    arm.meshes.push_back(arm.meshes[0]);
    for (const auto& [name, write] : MODEL_FORMATS) {
        SCOPED_TRACE(name);
        const refHandle_t model = Load(name, write(arm));
        EXPECT_THAT(RE_GetModelBounds(model).maxs, IsNear(vector3_t{32, 0, 4}));

        // Both frame numbers are 1, so blending them by a half must still give the pose of frame 1
        // exactly.
        Tessellate({.model = model, .frameNum = 1, .oldFrameNum = 1, .lerpBack = 0.5f});
        ASSERT_EQ(std::pair(tess.usedVertexes, tess.usedIndexes), std::pair(6, 6));
        EXPECT_THAT(std::span{tess.indexes}.first(6), testing::ElementsAre(0, 2, 1, 3, 5, 4));
        EXPECT_THAT(tess.positions[3], IsNear(vector3_t{0, 0, 8}));
        EXPECT_THAT(tess.positions[4], IsNear(vector3_t{16, 16, 8}));
        EXPECT_THAT(tess.positions[5], IsNear(vector3_t{20, 4, 12}));
        EXPECT_THAT(tess.normals[3], IsNear(vector3_t{0, 0, 1}));
        EXPECT_THAT(tess.normals[4], IsNear(vector3_t{0, 1, 0}));
        EXPECT_EQ(tess.texCoords[TEXCOORDS_SURFACE][5], (texCoord_t{0.25f, 0.5f}));

        // Between frames the hand keeps to its arc only where poses are blended, and not their results.
        const bool blendsPoses = R_ModelForHandle(model).kind == MODEL_IQM;
        // A quarter of frame 0 and three quarters of frame 1. Blending results takes the hand from
        // (32, 0, 0) and (16, 16, 8) to (20, 12, 6). Blending poses turns the forearm of length 16
        // by 67.5 degrees about the elbow at x = 16, which gives x = 16 + 6.12 and y = 14.78.
        Tessellate({.model = model, .frameNum = 1, .oldFrameNum = 0, .lerpBack = 0.25f});
        EXPECT_THAT(tess.positions[1], IsNear(blendsPoses ? vector3_t{22.12f, 14.78f, 6} : vector3_t{20, 12, 6}));
        EXPECT_THAT(Vec3_Normalized(tess.normals[1]),
                    IsNear(blendsPoses ? vector3_t{0.383f, 0.924f, 0} : vector3_t{0.316f, 0.949f, 0}));
    }
    EXPECT_EQ(Test_TakeOutput(), "");
}

TEST_F(Poses, TagsFollowTheirJoints) {
    for (const auto& [name, write] : MODEL_FORMATS) {
        SCOPED_TRACE(name);
        const refHandle_t model = Load(name, write(Test_Arm()));

        tagOrientation_t tag;
        // Frame numbers out of range are expected to act as the first and the last frame. Halfway
        // between the heights 0 and 8 lies 4.
        ASSERT_TRUE(RE_InterpolateTag(tag, model, INT32_MIN, 99, 0.5f, "elbow"));
        EXPECT_THAT(tag.origin, IsNear(vector3_t{16, 0, 4}));
        EXPECT_THAT(tag.axis[0], IsNear(vector3_t{-0.707f, 0.707f, 0}));
        EXPECT_THAT(tag.axis[1], IsNear(vector3_t{-0.707f, -0.707f, 0}));
        // The fraction here counts towards the second frame, unlike lerpBack: a quarter of the way
        // up to 8 is 2.
        RE_InterpolateTag(tag, model, 0, 1, 0.25f, "shoulder");
        EXPECT_THAT(tag.origin, IsNear(vector3_t{0, 0, 2}));

        // Tag names are matched with their case. A failed lookup must also reset the tag, which
        // still holds the shoulder's values.
        EXPECT_FALSE(RE_InterpolateTag(tag, model, 0, 1, 0.5f, "Elbow"));
        EXPECT_EQ(std::pair(tag.origin, tag.axis[0]), std::pair(vector3_t{}, vector3_t{1, 0, 0}));
    }
}

// Deliberate, see docs/choices.md: a rotated joint with unequal scales takes its true inverse.
TEST_F(Poses, IQMJointsThatStayInTheirBindPoseMoveNothing) {
    modelDesc_t arm = Test_Arm();
    // The only frame repeats the bind pose, so pose and inverse bind have to cancel out. Turning
    // by 50 degrees with scales 1, 2 and 3 makes a transposed rotation fail as an inverse.
    arm.joints[0].bind = {.axis = {0.6f, 0, 0.8f}, .degrees = 50, .scale = {1, 2, 3}};
    arm.frames = {{arm.joints[0].bind, arm.joints[1].bind}};
    Tessellate({.model = Load("scaled.iqm", ModelWriter_IQM(arm))});
    EXPECT_THAT(tess.positions[1], IsNear(vector3_t{32, 0, 0}));
    EXPECT_THAT(tess.positions[2], IsNear(vector3_t{24, 0, 4}));

    Cvar_Set("developer", "1");
    // Without frames there is nothing to blend or skin, so the vertexes must equal the written
    // ones exactly, and the bounds must still be filled in.
    arm.frames.clear();
    const refHandle_t still = Load("still.iqm", ModelWriter_IQM(arm));
    Tessellate({.model = still});
    EXPECT_EQ(tess.positions[2], (vector3_t{24, 0, 4}));
    EXPECT_EQ(RE_GetModelBounds(still).maxs, (vector3_t{32, 0, 4}));
    EXPECT_EQ(Test_TakeOutput(), "");
}

// Written out by hand, so that a misreading which the writer shares would show.
TEST_F(Poses, IQMTakesByteWeightsWideIndexesAndColors) {
    fileBytes_t file = ModelWriter_IQM(Test_Arm());
    const auto header = Bytes_Load<iqmFileHeader_t>(file.data());
    std::vector<iqmVertexArray_t> arrays(3);
    std::memcpy(arrays.data(), &file[header.vertexArraysOffset], 3 * sizeof(iqmVertexArray_t));
    // Notes the current end of the file as the array's offset before appending the values there.
    // The order matters, since the append moves the end. The arrays hold four components for each
    // of three vertexes.
    const auto add = [&](uint32_t kind, uint32_t format, const auto& values) {
        arrays.push_back({iqmArrayKind_t(kind), 0, iqmFormat_t(format), 4, uint32_t(file.size())});
        Bytes_Append(file, Bytes_OfArray(values));
    };
    // The -1 entries belong to weights of 0 and must not be used as joints. The last vertex has
    // weights 51 and 204 of 255, so 0.2 and 0.8: x = 0.2 * 24 + 0.8 * 16 = 17.6.
    add(4, 4, std::array<int32_t, 12>{1, 0, 0, 0, 1, -1, -1, -1, 0, 1, 0, 0});
    add(5, 1, std::array<uint8_t, 12>{0, 255, 0, 0, 255, 0, 0, 0, 51, 204, 0, 0});
    add(6, 1, std::array<uint8_t, 12>{1, 2, 3, 4, 5, 6, 7, 8});
    // The enlarged table goes to the end of the file. Its offset is stored before it is appended,
    // and the file's size only afterwards, so that the size includes it.
    Bytes_Store(&file[44], uint32_t{6});
    Bytes_Store(&file[52], uint32_t(file.size()));
    Bytes_Append(file, Bytes_OfArray(arrays));
    Bytes_Store(&file[20], uint32_t(file.size()));

    Tessellate({.model = Load("arm.iqm", file), .frameNum = 1});
    ASSERT_EQ(tess.usedVertexes, 3);
    EXPECT_THAT(tess.positions[0], IsNear(vector3_t{0, 0, 0}));
    EXPECT_THAT(tess.positions[1], IsNear(vector3_t{16, 16, 8}));
    EXPECT_THAT(tess.positions[2], IsNear(vector3_t{17.6f, 6.4f, 12}));
    EXPECT_EQ(tess.colors[1], (rgba_t{5, 6, 7, 8}));
}

}  // namespace
