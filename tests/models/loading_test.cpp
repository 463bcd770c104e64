/*
 * Loads models in each format, whole and damaged, and checks the handles, the messages and the
 * memory spent. The global allocation functions are replaced for the whole test program so that
 * allocatedBytes grows with each request; a test reads it before and after a load and compares.
 * Failed names are remembered by the renderer, so a test that expects several failures gives each
 * file a name of its own.
 */
#include <atomic>
#include <cstdlib>
#include <new>

#include "base/bytes.h"
#include "base/text.h"
#include "models/model_test.h"

namespace {

// What the program has asked the heap for, so that a test can tell what a load cost.
std::atomic<size_t> allocatedBytes = 0;

}  // namespace

// The replacements below pair with each other, which the compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The replacements stand outside the unnamed namespace because the language accepts them at global
// scope only. The other forms of new end up here, so a request is counted once. malloc may return
// null for a size of 0, which would look like a failure, hence the 1.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    allocatedBytes += size;
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new(size_t size) {
    if (void* block = operator new(size, std::nothrow)) return block;
    throw std::bad_alloc{};
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}

void* operator new[](size_t size) {
    return operator new(size);
}

// Freeing does not lower the count, so a buffer that a load allocates and releases again still
// shows in its cost.
void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    std::free(block);
}

// The language calls this form when a constructor throws during a nothrow new.
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

using testing::HasSubstr;
using Loading = ModelTest;

// Overwrites four bytes. The offset must leave room for all of them, since at() checks the first
// one alone.
fileBytes_t With(fileBytes_t file, size_t offset, int32_t value) {
    Bytes_Store(&file.at(offset), value);
    return file;
}

// Deliberate, see docs/choices.md: magics are matched by their ends; a failed name is remembered.
TEST_F(Loading, ANameIsTriedOnceInEveryFormat) {
    Cvar_Set("developer", "1");
    const fileBytes_t iqm = ModelWriter_IQM(Test_Arm());
    test.core.AddFile("a.iqm", iqm);
    // The unknown ending .obj is kept as part of the name, and .md3 is added behind it.
    test.core.AddFile("b.obj.md3", ModelWriter_MD3(Test_Arm()));

    EXPECT_EQ(RE_RegisterModel("a"), 1);
    EXPECT_EQ(RE_RegisterModel("b.obj"), 2);
    EXPECT_EQ(RE_RegisterModel("a"), 1);
    EXPECT_EQ(Test_TakeOutput(), "");
    // Another ending makes another name: the same file is loaded again under a new handle, with a
    // warning.
    EXPECT_EQ(RE_RegisterModel("a.MDR"), 3);
    EXPECT_EQ(Test_TakeOutput(), "WARNING: a.MDR not present, using a.iqm instead\n");

    EXPECT_EQ(RE_RegisterModel("late.iqm"), 0);
    // The file is there now, but the name failed on the line above, so the answer stays 0.
    EXPECT_EQ(Load("late.iqm", iqm), 0);

    while (R_AllocModel()) continue;
    EXPECT_EQ(Load("more.iqm", iqm), 0);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("R_AllocModel() failed for 'more.iqm'"));
    // A full table refuses new names, while names it already holds are still found.
    EXPECT_EQ(RE_RegisterModel("a"), 1);
    EXPECT_EQ(RE_GetModelBounds(MODEL_TABLE_SIZE).maxs, vector3_t{});
}

TEST_F(Loading, ASurfaceMustFitABatch) {
    int files = 0;
    for (const auto& [name, write] : MODEL_FORMATS) {
        SCOPED_TRACE(name);
        modelDesc_t arm = Test_Arm();
        meshDesc_t& mesh = arm.meshes[0];
        // The added vertexes and indexes are zeros, so each triangle uses vertex 0 and the counts
        // are all that can be wrong. 1999 triangles are 5997 indexes.
        mesh.vertexes.resize(999);
        mesh.indexes.resize(3 * 1999);
        Tessellate({.model = Load(name, write(arm))});
        EXPECT_EQ(std::pair(tess.usedVertexes, tess.usedIndexes), std::pair(999, 5997));

        mesh.indexes.resize(3 * 2000);
        EXPECT_EQ(Load(Str_Format("%i%s", files++, name), write(arm)), 0);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("has more than 1999 triangles on Arm (2000).\n"));

        mesh.name = "";
        // There are still 2000 triangles here, so the message also shows that vertexes are checked
        // first. The empty name turns "Arm" into "a surface".
        mesh.vertexes.resize(1000);
        EXPECT_EQ(Load(Str_Format("%i%s", files++, name), write(arm)), 0);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("has more than 999 verts on a surface (1000).\n"));
    }
}

// As many levels as a count can say, every one on the same record of zeros, in a file large enough to read it often.
fileBytes_t EndlessLevels(fileBytes_t file) {
    constexpr size_t SIZE = 1 << 20;
    const size_t levels = Bytes_Load<mdrFileHeader_t>(file.data()).lodsOffset;
    std::fill_n(&file.at(levels), sizeof(mdrLodRecord_t), 0);
    file.resize(SIZE);
    // Offset 84 is the number of levels and 100 the declared file size. The latter must match the
    // new length, or the file would be refused for its size before its levels are read.
    return With(With(file, 84, INT32_MAX), 100, SIZE);
}

TEST_F(Loading, BrokenFilesAreRefusedAndCostNoMemory) {
    const fileBytes_t md3 = ModelWriter_MD3(Test_Arm());
    const size_t md3Surface = Bytes_Load<md3FileHeader_t>(md3.data()).surfacesOffset;
    const fileBytes_t mdr = ModelWriter_MDR(Test_Arm());
    const auto mdrHeader = Bytes_Load<mdrFileHeader_t>(mdr.data());
    // A level's record is 12 bytes long and its surfaces follow it. The field at 8 in that record
    // leads to the next level, so a 0 there leads back to the same one.
    const size_t mdrSurface = mdrHeader.lodsOffset + 12;
    const fileBytes_t iqm = ModelWriter_IQM(Test_Arm());
    const auto iqmHeader = Bytes_Load<iqmFileHeader_t>(iqm.data());

    const struct {
        const char* extension;
        fileBytes_t file;
        // The IQM cases that give no message of their own expect this one.
        const char* message = "R_RegisterIQM: couldn't load";
    } CASES[] = {
        {"md3", fileBytes_t(107), "truncated header"},
        {"md3", With(md3, 0, 0), "unknown fileid"},
        {"md3", With(md3, 4, 16), "wrong version (16 should be 15)"},
        {"md3", With(md3, 76, 0), "has no frames"},
        {"md3", With(md3, 80, 100), "corrupted header"},
        {"md3", With(md3, 104, -1), "corrupted header"},
        {"md3", With(md3, 104, int(md3.size()) - 1), "corrupted surface header"},
        {"md3", With(md3, md3Surface + 80, -1), "corrupted surface header"},
        {"md3", With(md3, md3Surface + 108, 3), "corrupted surface header"},  // an index
        {"mdr", With(mdr, 0, 0), "R_RegisterMDR: couldn't load"},
        {"mdr", With(mdr, 4, 3), "wrong version (3 should be 2)"},
        {"mdr", With(mdr, 100, 99999), "Wrong filesize declared!"},
        {"mdr", With(mdr, 72, 0), "has no frames"},
        {"mdr", With(mdr, 76, -1), "broken structure"},
        {"mdr", With(mdr, 80, INT32_MIN), "broken structure"},
        {"mdr", With(With(mdr, 84, INT32_MAX), mdrHeader.lodsOffset + 8, 0), "broken structure"},  // one level for ever
        {"mdr", EndlessLevels(mdr), "broken structure"},
        {"mdr", With(mdr, 100, 50), "broken structure"},                   // ends in its header
        {"mdr", With(mdr, 76, INT32_MAX), "broken structure"},             // bones
        {"mdr", With(mdr, mdrSurface + 168 + 24, 4), "broken structure"},  // a weight's bone
        {"mdr", With(mdr, mdrHeader.tagsOffset, 4), "broken structure"},
        {"iqm", With(iqm, 12, 0)},
        {"iqm", With(iqm, 16, 1), "unsupported IQM version (1), only version 2"},
        {"iqm", With(iqm, 20, int(iqm.size()) - 1)},
        {"iqm", With(iqm, 68, 129), "more than 128 joints (129)"},
        {"iqm", With(iqm, 68, -1), "more than 128 joints (4294967295)"},
        {"iqm", With(iqm, 76, -2), "has 4294967294 poses and 2 joints"},
        {"iqm", With(iqm, 76, 1), "has 1 poses and 2 joints"},
        {"iqm", With(iqm, 44, 2), "is missing IQM_POSITION"},
        {"iqm", With(iqm, 44, 4), "is missing IQM_BLENDINDEXES"},
        {"iqm", With(With(iqm, 92, 1000), 104, 0)},          // frames
        {"iqm", With(iqm, iqmHeader.joints.offset + 4, 1)},  // a parent behind its child
        {"iqm", With(iqm, iqmHeader.meshes.offset, iqmHeader.text.count)},
        {"iqm", With(iqm, iqmHeader.meshes.offset + 12, 2)},  // an index beyond the mesh's own vertexes
        {"iqm", With(iqm, 124 + 3 * 32, 2)},                  // a vertex's joint
    };
    // 65536 bytes leave room for names and messages, but not for an array sized by a damaged
    // count, nor for a heap copy of the 1 MiB file from EndlessLevels.
    constexpr size_t LITTLE = 64 << 10;
    for (int i = 0; const auto& [extension, file, message] : CASES) {
        const std::string name = Str_Format("%i.%s", i++, extension);
        test.core.AddFile(name, file);
        // Both readings are taken after AddFile, so the stored file is not charged to the load.
        const size_t room = Hunk_MemoryRemaining();
        const size_t allocated = allocatedBytes;
        EXPECT_EQ(RE_RegisterModel(name.c_str()), 0) << name;
        EXPECT_LE(allocatedBytes - allocated, LITTLE) << name;
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message)) << name;
        // A refused file may use up a model record or two, but no room for its contents.
        EXPECT_LE(room - Hunk_MemoryRemaining(), 2 * sizeof(modelRecord_t)) << name;
    }
}

TEST_F(Loading, EveryLevelOfAnMD3HoldsAModel) {
    const fileBytes_t arm = ModelWriter_MD3(Test_Arm());
    // The levels have to be present before the base name is loaded. "gap" lacks level 1, and the
    // level 1 of "broken" is an empty file.
    for (const char* name : {"full_1.md3", "full_2.md3", "gap_2.md3", "broken_2.md3"}) test.core.AddFile(name, arm);
    test.core.AddFile("broken_1.md3", "");

    // A bias of 2 asks for the coarsest level, which must hold a surface even where its file is
    // absent or was not used.
    Cvar_Set("r_lodbias", "2");
    for (const char* name : {"full.md3", "gap.md3", "broken.md3"})
        EXPECT_EQ(Collect({.model = Load(name, arm)}).surfaces.size(), 1u);

    Test_TakeOutput();
    R_ListModels();
    const size_t size = arm.size();
    // The number in brackets counts the files that were loaded. An absent level is passed over, so
    // "gap" has 2, while an unreadable one ends the loading, so "broken" has 1 although two of its
    // files are good. The sizes add up to 3 + 2 + 1 = 6 files.
    EXPECT_EQ(Test_TakeOutput(),
              Str_Format("%8zu : (3) full.md3\n%8zu : (2) gap.md3\n%8zu : (1) broken.md3\n%8zu : Total models\n",
                         3 * size, 2 * size, size, 6 * size));
}

}  // namespace
