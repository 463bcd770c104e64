// Start-up and shutdown under each setting, and on devices that can do less than the one that is there.
#include <gmock/gmock.h>

#include "renderer/vulkan/device.h"
#include "renderer/vulkan/pipeline.h"
#include "renderer/vulkan/texture.h"
#include "renderer_fixture/vulkan_spy.h"
#include "test_card.h"

using testing::HasSubstr;

namespace {

constexpr const char* EVERYTHING_ON =
    "+set r_fbo 1 +set r_hdr 1 +set r_bloom 1 +set r_ext_multisample 4 +set r_ext_supersample 1 +set r_dither 1 "
    "+set r_ext_alpha_to_coverage 1 +set r_ext_texture_filter_anisotropic 1 +set r_flares 1";

// Has the device's answer to a query changed by `change`.
template <class Answer>
void AlterAnswer(const char* query, void (*change)(Answer&)) {
    using function_t = void (*)(VkPhysicalDevice, Answer*);
    // The replacement is a plain function, so its lambda cannot capture and finds its data in
    // statics. There is one pair for each Answer type: a change to the features and one to the
    // properties can hold at once, but a second change for the same type takes the place of the
    // first.
    static const char* name;
    static void (*alter)(Answer&);
    name = query;
    alter = change;
    Test_ReplaceVulkan<function_t>(query, [](VkPhysicalDevice gpu, Answer* answer) {
        Test_RealVulkan<function_t>(name)(gpu, answer);
        alter(*answer);
    });
}

TEST(Device, DrawsTheSameUnderEverySetting) {
    const struct {
        const char* settings;
        int tolerance;
    } cases[] = {
        {"+set r_stencilbits 0 +set r_depthbits 16 +set r_texturebits 16 +set r_vbo 0", 4},
        {"+set r_fbo 1 +set r_presentBits 30", 0},
        {"+set r_fbo 1 +set r_hdr -1", 8},
        {"+set r_fbo 1 +set r_renderScale 4 +set r_renderWidth 98 +set r_renderHeight 74", 0},
    };
    for (const auto& [settings, tolerance] : cases) {
        SCOPED_TRACE(settings);
        TestRenderer r{settings};
        StartCard(r);
        ExpectCard(DrawCard(r), tolerance);
    }
}

// The validation layer reports an object that outlives its device.
TEST(Device, SurvivesNewLevelsAndRestarts) {
    for (const char* settings : {"", EVERYTHING_ON}) {
        TestRenderer r{settings};
        std::vector<uint32_t> pipelineCounts;
        for (const refShutdownCode_t code :
             {SHUTDOWN_KEEP_ALL, SHUTDOWN_KEEP_ALL, SHUTDOWN_KEEP_WINDOW, SHUTDOWN_DESTROY_WINDOW}) {
            SCOPED_TRACE(testing::Message() << settings << " after code " << code);
            StartCard(r, code);
            ExpectCard(DrawCard(r));
            pipelineCounts.push_back(vk_get_statistics().pipe_count);
        }
        // Taken after each drawing, the counts must all equal the first: a start that added its
        // pipelines to those of the one before would show a larger number.
        EXPECT_THAT(pipelineCounts, testing::Each(pipelineCounts[0]));
    }
}

// Deliberate, see docs/choices.md: the sample count rounds up to one the device has.
TEST(Device, MakesDoWithTheLeastThatVulkanPromises) {
    TestRenderer r{
        "+set r_fbo 1 +set r_hdr 1 +set r_flares 1 +set r_ext_multisample 2 +set r_ext_texture_filter_anisotropic 1"};
    // Every feature but this one is turned off. It has to stay: with none at all the start fails,
    // as the test of failed starts below expects.
    AlterAnswer<VkPhysicalDeviceFeatures>("vkGetPhysicalDeviceFeatures",
                                          [](auto& features) { features = {.fillModeNonSolid = true}; });
    AlterAnswer<VkPhysicalDeviceProperties>("vkGetPhysicalDeviceProperties", [](auto& properties) {
        properties.vendorID = 0x1234;
        properties.limits.maxBoundDescriptorSets = 4;
        // For an alignment the largest value is the weakest promise, so this limit is high where
        // the others are low.
        properties.limits.minUniformBufferOffsetAlignment = 256;
        properties.limits.framebufferColorSampleCounts = VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT;
    });
    using formatQuery_t = PFN_vkGetPhysicalDeviceFormatProperties;
    Test_ReplaceVulkan<formatQuery_t>(
        "vkGetPhysicalDeviceFormatProperties", [](VkPhysicalDevice gpu, VkFormat format, VkFormatProperties* answer) {
            Test_RealVulkan<formatQuery_t>("vkGetPhysicalDeviceFormatProperties")(gpu, format, answer);
            answer->linearTilingFeatures &= ~VK_FORMAT_FEATURE_BLIT_DST_BIT;
            // An empty answer means that the format can be used for nothing, which is why the
            // depth format expected below is another one.
            if (format == VK_FORMAT_D24_UNORM_S8_UINT) *answer = {};
        });

    StartCard(r);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("...using 4x MSAA\n"));
    EXPECT_STREQ(r.config.vendor_text, "VendorID: 1234");
    EXPECT_THAT(Test_Run("gfxinfo"), testing::AllOf(HasSubstr("capture: VK_FORMAT_R16G16B16A16_UNORM"),
                                                    HasSubstr("depth: VK_FORMAT_D32_SFLOAT_S8_UINT")));
    ExpectCard(DrawCard(r));
}

TEST(Device, AFailedStartIsFatalAndLeavesNothingBehind) {
    const struct {
        void (*sabotage)();
        const char* error;
    } cases[] = {
        {[] {
             AlterAnswer<VkPhysicalDeviceFeatures>("vkGetPhysicalDeviceFeatures",
                                                   [](auto& features) { features = {}; });
         },
         "Vulkan: unable to find any suitable physical device"},
        {[] { Test_ReplaceVulkan<PFN_vkCmdDraw>("vkCmdDraw", nullptr); }, "Failed to find entrypoint vkCmdDraw"},
        {[] {
             Test_ReplaceVulkan<PFN_vkCreateFramebuffer>("vkCreateFramebuffer",
                                                         [](auto...) { return VK_ERROR_OUT_OF_DEVICE_MEMORY; });
         },
         "Vulkan: yvkCreateFramebuffer returned VK_ERROR_OUT_OF_DEVICE_MEMORY"},
    };
    for (const auto& [sabotage, error] : cases) {
        TestRenderer r;
        sabotage();
        EXPECT_EQ(Test_ErrorOf([&] { r.Start(); }), error);
    }
}

TEST(Device, TriesTheNextDeviceAndWrapsRound) {
    TestRenderer r{"+set r_device 1"};
    // A caller asks twice, first without an array to learn the count, then with one. Setting the
    // count to 1 keeps the real function from writing more than one handle. The second entry is
    // then a copy of the first, and 2 is reported both times, so an array sized by the first
    // answer has room for it. With several real devices the real call returns VK_INCOMPLETE, hence
    // the fixed VK_SUCCESS.
    Test_ReplaceVulkan<PFN_vkEnumeratePhysicalDevices>(
        "vkEnumeratePhysicalDevices", [](VkInstance instance, uint32_t* count, VkPhysicalDevice* gpus) {
            *count = 1;
            Test_RealVulkan<PFN_vkEnumeratePhysicalDevices>("vkEnumeratePhysicalDevices")(instance, count, gpus);
            if (gpus) gpus[1] = gpus[0];
            *count = 2;
            return VK_SUCCESS;
        });
    static int attempts;
    attempts = 0;
    Test_ReplaceVulkan<PFN_vkCreateDevice>("vkCreateDevice", [](auto... arguments) {
        // The first call sees 0 and fails, later ones reach the real function. So device 1, which
        // the settings ask for, is refused, and the search goes on past the end of the list to
        // device 0.
        return attempts++ ? Test_RealVulkan<PFN_vkCreateDevice>("vkCreateDevice")(arguments...)
                          : VK_ERROR_TOO_MANY_OBJECTS;
    });

    r.Start();
    EXPECT_THAT(Test_TakeOutput(),
                HasSubstr("...selected physical device: 1\nvkCreateDevice returned VK_ERROR_TOO_MANY_OBJECTS\n"
                          "...selected physical device: 0\n"));
}

// The validation layer matches each program's inputs, outputs and sets with its pipeline.
TEST(Pipelines, EveryProgramMakesAValidOneAndTheTableHasAnEnd) {
    TestRenderer r;
    r.Start();
    for (int type = 0; type < PROGRAM_COUNT; ++type) {
        for (const bool fog : {false, true}) {
            const vk_pipeline_def_t def = {.shader_type = static_cast<vk_shader_type_t>(type), .fog_stage = fog};
            const uint32_t index = vk_find_or_add_pipeline(def, true);
            EXPECT_EQ(vk_copy_pipeline_def(index), def);
            EXPECT_EQ(vk_find_or_add_pipeline(def, false), index);
        }
    }

    const auto errorOf = [](const vk_pipeline_def_t& def) {
        return Test_ErrorOf([&] { vk_find_or_add_pipeline(def, true); });
    };
    // PROGRAM_COUNT is one past the last type, and the 51 in the text is its value, so a program
    // added or removed changes the text.
    EXPECT_EQ(errorOf({PROGRAM_COUNT}), "create_pipeline: unknown shader type 51\n");
    EXPECT_EQ(errorOf({.state_bits = STATE_SRCBLEND_ONE}), "create_pipeline: invalid dst blend state bits\n");

    // Each width makes a definition that the table does not have yet, so each call adds an entry.
    // The loop ends only because of that: a lookup that ignored the width would leave the count
    // where it is.
    for (int width = 2; vk_get_statistics().pipe_count < MAX_VK_PIPELINES; ++width)
        vk_find_or_add_pipeline({.line_width = width}, false);
    // This has to be a new definition too, as a known one would be found without a free entry.
    const auto full = Test_Catch([] { vk_find_or_add_pipeline({.mirror = true}, false); });
    ASSERT_TRUE(full);
    EXPECT_EQ(full->code, ERROR_DROP);
    EXPECT_EQ(full->message, "alloc_pipeline: MAX_VK_PIPELINES reached");
}

TEST(Textures, ChunksFollowWhatTheLastLevelNeeded) {
    TestRenderer r;
    const auto chunksFor = [&](int sixteenMegabyteImages) {
        r.Start();
        for (int i = 0; i < sixteenMegabyteImages; ++i) {
            vk_texture_t texture;
            // At four bytes a texel, 2048 * 2048 * 4 is 16,777,216 bytes.
            vk_create_texture_image(texture, {2048, 2048}, {}, "large");
            vk_destroy_texture_image(texture);
        }
        return vk_get_statistics().chunk_count;
    };

    // The first start has no earlier level to go by and ends with two chunks. The next follows a
    // level with the same images and gets by with one. The level without images undoes that, so
    // the last one needs two again.
    EXPECT_EQ(chunksFor(2), 2u);
    EXPECT_EQ(chunksFor(2), 1u);
    EXPECT_EQ(chunksFor(0), 1u);
    EXPECT_EQ(chunksFor(2), 2u);
}

}  // namespace
