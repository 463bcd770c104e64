/*
 * Gives the same bytes to four image decoders in turn, and hands each picture that is neither
 * empty nor too large on to texture preparation. The picture's own first value picks how it is
 * prepared, so an input takes the same path each time. The renderer is started on the first run
 * alone and serves the later ones too.
 */
#include "fuzz/assets/one_file.h"
#include "fuzz/fuzzer.h"
#include "images/support/image_files.h"
#include "renderer/images/readers.h"
#include "renderer/images/texels.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    // Fits 3 by 4 pixels of 32 bits exactly, and also a 24-bit BMP of that size, whose 9-byte rows
    // are padded to 12.
    const fileBytes_t pixels(48, 0x81);
    return {
        Test_MakePNG({.width = 2,
                      .height = 2,
                      .colorType = 2,
                      .chunks = {{"tRNS", fileBytes_t(6)}},
                      .rows = fileBytes_t(14, 4)}),
        Test_MakePNG({.width = 3,
                      .height = 3,
                      .depth = 2,
                      .colorType = 3,
                      .interlaced = true,
                      .chunks = {{"PLTE", fileBytes_t(6)}, {"tRNS", {1}}},
                      .rows = fileBytes_t(12, 3)}),
        Test_MakePNG({.depth = 16, .colorType = 6, .rows = fileBytes_t(9, 1)}),
        Test_MakeTGA(2, 3, 4, 32, pixels),
        Test_MakeTGA(10, 3, 4, 24, pixels),
        Test_MakeBMP(3, 4, 24, pixels),
        Test_MakeBMP(3, 2, 8, fileBytes_t(1032), 1024),
        Test_MakePCX(3, 2, 4, {1, 0xc6, 2, 3}),
    };
}

void Fuzz_Run(std::span<const uint8_t> input) {
    constexpr size_t LARGEST_PREPARED = 1 << 16;
    [[maybe_unused]] static const bool started = (Fuzz_StartRenderer("", {}), true);

    for (const auto decode : {R_DecodePNG, R_DecodeTGA, R_DecodeBMP, R_DecodePCX}) {
        Test_Catch([&] {
            const picture_t picture = decode("input", input);
            // The test for empty also guards the pixels[0] reads below. The return leaves only the
            // lambda, so the next decoder still runs.
            if (picture.pixels.empty() || picture.pixels.size() > LARGEST_PREPARED) return;
            Cvar_SetInteger("r_simpleMipMaps", picture.pixels[0] & 1);
            R_PrepareTexture(picture, picture.pixels[0] & 2 ? IMAGE_MIPMAP : IMAGE_MIPMAP | IMAGE_KEEP_SIZE);
        });
    }
    Test_TakeOutput();
}
