// write_course <folder>: writes the sample's map with its areas, its pictures and its model.
#include <cstdio>
#include <filesystem>

#include "area_writer/area_writer.h"
#include "course/armillary.h"
#include "course/course.h"
#include "course/look.h"
#include "course/textures.h"

// Writes stop at the first file that fails and the result is 1, leaving the files already written
// in place; a wrong argument count gives 2 before anything is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_course <folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];

    for (const coursePicture_t& picture : Course_Pictures())
        if (!MapWriter_WriteFile(folder / picture.name, Paint_Picture(picture.width, picture.height, picture.painter)))
            return 1;
    if (!MapWriter_WriteFile(folder / "models/course/armillary.md3", ModelWriter_MD3(Course_Armillary()))) return 1;

    // The serialized map is kept because the area file is made from these very bytes, which are
    // then written unchanged as the map itself.
    const std::vector<uint8_t> map = MapWriter_Serialize(MapWriter_CompileDrawn(Course_Scene(), Course_Look()));
    if (!MapWriter_WriteFile(folder / "maps/course.aas", AreaWriter_Serialize(AreaWriter_Compile(Course_Scene()), map)))
        return 1;
    return MapWriter_WriteFile(folder / "maps/course.bsp", map) ? 0 : 1;
}
