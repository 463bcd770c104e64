// write_mill <folder>: writes the sample's second map with its areas, its model and the pictures of its clip, which
// frames/ holds for the encoder.
#include <cstdio>
#include <filesystem>

#include "area_writer/area_writer.h"
#include "mill/look.h"
#include "mill/mill.h"
#include "mill/screen.h"
#include "mill/wheel.h"

// Returns 2 for a wrong number of arguments and 1 at the first file that cannot be written. Files
// written before that stay in the folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_mill <folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];

    for (int frame = 0; frame < SCREEN_FRAMES; ++frame) {
        // Two digits keep the names in order, so frame 7 becomes screen07.ppm. This holds up to
        // frame 99.
        const std::string name = "frames/screen" + std::to_string(frame / 10) + std::to_string(frame % 10) + ".ppm";
        if (!MapWriter_WriteFile(folder / name, Mill_ScreenFrame(frame))) return 1;
    }

    const modelDesc_t wheel = Mill_Wheel();
    if (!MapWriter_WriteFile(folder / "models/mill/wheel.md3", ModelWriter_MD3(wheel)) ||
        !MapWriter_WriteFile(folder / "models/mill/wheel.mdr", ModelWriter_MDR(wheel)) ||
        !MapWriter_WriteFile(folder / "models/mill/wheel.iqm", ModelWriter_IQM(wheel)))
        return 1;

    // The map is serialized first because AreaWriter_Serialize takes its bytes as well. Both files
    // start from Mill_Scene, so a change of shape reaches both.
    const std::vector<uint8_t> map = MapWriter_Serialize(MapWriter_CompileDrawn(Mill_Scene(), Mill_Look()));
    if (!MapWriter_WriteFile(folder / "maps/mill.aas", AreaWriter_Serialize(AreaWriter_Compile(Mill_Scene()), map)))
        return 1;
    return MapWriter_WriteFile(folder / "maps/mill.bsp", map) ? 0 : 1;
}
