/*
 * Prints the loaded images as a table in the order of their making, with estimated sizes, and then
 * their total.
 */
#include "base/scalar.h"
#include "base/text.h"
#include "renderer/images/image.h"
#include "renderer/images/texels.h"
#include "renderer/imports.h"

namespace {

constexpr int64_t KILO = 1024;

int64_t EstimateBytes(const texImage_t& image) {
    const vk_texture_desc_t& desc = image.texture.desc;
    const int64_t bytes = int64_t{desc.width} * desc.height * R_BytesPerTexel(desc.format);
    // Half is added for the smaller levels: 256 by 256 texels of 4 bytes count as 262144 + 131072
    // bytes.
    return image.flags & IMAGE_MIPMAP ? bytes + bytes / 2 : bytes;
}

int InThousands(int64_t amount) {
    // Rounds up, so 1025 gives 2 and an amount above 0 gives at least 1.
    return static_cast<int>(Math_RoundUp(amount, KILO) / KILO);
}

std::string DescribeSize(int64_t bytes) {
    if (bytes < 2 * KILO) return Str_Format("%4ib ", static_cast<int>(bytes));
    if (bytes <= 2 * KILO * KILO) return Str_Format("%4ikb", InThousands(bytes));
    // Rounded up twice: 2097153 bytes are 2049 kilobytes and print as 3Mb, while one byte less
    // prints as 2048kb.
    return Str_Format("%4iMb", InThousands(InThousands(bytes)));
}

}  // namespace

void R_PrintImageList() {
    ri.Printf(PRINTLEVEL_ALL, "\n -n- --w-- --h-- type  -size- --name-------\n");

    int count = 0;
    int64_t totalBytes = 0;
    for (const texImage_t* image : R_Images()) {
        const vk_texture_desc_t& desc = image->texture.desc;
        const char* type = desc.format == VK_FORMAT_A1R5G5B5_UNORM_PACK16 ? "RGB  " : "RGBA ";
        const std::string name =
            image->fileName == image->name ? image->name : Str_Format("%s => ^3%s", image->name, image->fileName);
        const int64_t bytes = EstimateBytes(*image);
        ri.Printf(PRINTLEVEL_ALL, " %3i %5i %5i %s %s %s\n", count++, desc.width, desc.height, type,
                  DescribeSize(bytes).c_str(), name.c_str());
        totalBytes += bytes;
    }

    ri.Printf(PRINTLEVEL_ALL, " -----------------------\n");
    ri.Printf(PRINTLEVEL_ALL, " approx %i kbytes\n", InThousands(totalBytes));
    ri.Printf(PRINTLEVEL_ALL, " %i total images\n\n", count);
}
