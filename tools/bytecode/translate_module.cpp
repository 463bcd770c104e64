// Writes NAME.yvm and NAME.map from a WebAssembly file; with --version-1, the older form of the image and NAME.jts.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/bytes.h"
#include "base/error.h"
#include "bytecode/translator.h"

namespace {

// The message leaves out the path, because main puts the input's path before each error.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file{path, std::ios::binary};
    if (!file) Com_Error(ERROR_DROP, "it cannot be read");
    return {std::istreambuf_iterator<char>{file}, {}};
}

void WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream file{path, std::ios::binary};
    // Without the flush, a failure to write the last buffered bytes would show only when the
    // stream is destroyed, where nothing checks it.
    if (!(file << Bytes_AsText(bytes)).flush()) Com_Error(ERROR_DROP, "%s cannot be written", path.c_str());
}

void Translate(const std::string& input, const std::string& name, imageVersion_t version) {
    // Translation comes before the first write, so input that it rejects leaves the files of an
    // earlier run as they were.
    const moduleImage_t image = Wasm_Translate(ReadFile(input));
    WriteFile(name + ".yvm", Image_Write(image, version));
    WriteFile(name + ".map", Bytes_OfText(Image_WriteSymbols(image)));
    if (version == IMAGE_VERSION_1) WriteFile(name + ".jts", Image_WriteJumpTargets(image));
}

}  // namespace

// The exit code is 2 for a wrong command line, 1 for a failed translation or file, and 0 when the
// files are written.
int main(int argc, char** argv) {
    const std::vector<std::string> arguments{argv + 1, argv + argc};
    const bool wantsVersion1 = arguments.size() == 3 && arguments[2] == "--version-1";
    if (arguments.size() != 2 && !wantsVersion1) {
        std::fputs("usage: translate_module INPUT.wasm NAME [--version-1]\n", stderr);
        return 2;
    }

    try {
        Translate(arguments[0], arguments[1], wantsVersion1 ? IMAGE_VERSION_1 : IMAGE_VERSION_2);
    } catch (const engineError_t& error) {
        std::fprintf(stderr, "%s: %s\n", arguments[0].c_str(), error.message.c_str());
        return 1;
    }
    return 0;
}
