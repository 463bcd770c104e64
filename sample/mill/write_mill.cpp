// write_mill <folder>: writes the sample's second map with its areas, its model and the pictures of its clip, which
// frames/ holds for the encoder.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "area_writer/area_writer.h"
#include "base/bytes.h"
#include "mill/look.h"
#include "mill/mill.h"
#include "mill/screen.h"
#include "mill/wheel.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file{path, std::ios::binary};
    file << Bytes_AsText(bytes) << std::flush;
    if (!file) std::perror(path.string().c_str());
    return file.good();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_mill <folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];

    for (int frame = 0; frame < SCREEN_FRAMES; ++frame) {
        const std::string name = "frames/screen" + std::to_string(frame / 10) + std::to_string(frame % 10) + ".ppm";
        if (!Write(folder / name, Mill_ScreenFrame(frame))) return 1;
    }

    const modelDesc_t wheel = Mill_Wheel();
    if (!Write(folder / "models/mill/wheel.md3", ModelWriter_MD3(wheel)) ||
        !Write(folder / "models/mill/wheel.mdr", ModelWriter_MDR(wheel)) ||
        !Write(folder / "models/mill/wheel.iqm", ModelWriter_IQM(wheel)))
        return 1;

    const std::vector<uint8_t> map = MapWriter_Serialize(MapWriter_CompileDrawn(Mill_Scene(), Mill_Look()));
    if (!Write(folder / "maps/mill.aas", AreaWriter_Serialize(AreaWriter_Compile(Mill_Scene()), map))) return 1;
    return Write(folder / "maps/mill.bsp", map) ? 0 : 1;
}
