// Frames that do not go the ordinary way.
#include <gmock/gmock.h>

#include "base/bytes.h"
#include "base/text.h"
#include "renderer/vulkan/device.h"
#include "renderer/vulkan/swapchain.h"
#include "swapchain_faults.h"
#include "test_card.h"

using testing::HasSubstr;

namespace {

// Puts the renderer through frames that fail, are dropped or must not stall, and checks both what
// such a frame yields and that drawing goes on afterwards. Where a test replaces Vulkan functions
// or renderer imports, it does so before the level starts. The outcome is then read from the
// pixels, the printed output or a counter, and an empty pixel list means that the frame was
// dropped. The fault queues are globals that lose one entry per call, so a whole frame can be
// expected only once they are drained. The replacements capture nothing, so what they share with a
// test is static or global.
TEST(Frame, AnOutdatedSwapchainIsRebuiltWithoutLosingTheFrame) {
    for (const char* settings : {"", "+set r_fbo 1 +set r_bloom 1"}) {
        TestRenderer r{settings};
        InjectSwapchainFaults();
        StartCard(r);

        // One entry fails the first acquire only; the retry after the rebuild finds the queue
        // empty and reaches the real function, so the same frame still comes out whole.
        acquireFaults = {VK_ERROR_OUT_OF_DATE_KHR};
        ExpectCard(DrawCard(r));
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("vk_begin_frame(): restarting swapchain...\n"));

        // The real present runs before its result is replaced, so this frame is complete and only
        // the swapchain is reported stale.
        presentFaults = {VK_ERROR_OUT_OF_DATE_KHR};
        ExpectCard(DrawCard(r));
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("vk_end_frame(): restarting swapchain...\n"));
        // Shows that the swapchain rebuilt at the end of the last frame can be drawn into.
        ExpectCard(DrawCard(r));
    }
}

TEST(Frame, WithoutAnImageItIsSkipped) {
    TestRenderer r;
    InjectSwapchainFaults();
    StartCard(r);

    // A timeout is not retried, or the second acquire would succeed and the frame would have
    // pixels. An outdated swapchain is retried once: the second fault ends the frame, while a
    // third acquire would find the queue empty. The first element names its type because the
    // nested braces of the second give the compiler nothing to deduce from.
    for (const std::deque<VkResult>& faults :
         {std::deque{VK_TIMEOUT}, {VK_ERROR_OUT_OF_DATE_KHR, VK_ERROR_OUT_OF_DATE_KHR}}) {
        acquireFaults = faults;
        EXPECT_TRUE(DrawCard(r).pixels.empty());
        // The queue is empty again by now, so one skipped frame must not spoil the next.
        ExpectCard(DrawCard(r));
    }

    // A lost surface, unlike the results above, is neither retried nor skipped but raised as an
    // error.
    acquireFaults = {VK_ERROR_SURFACE_LOST_KHR};
    EXPECT_EQ(Test_ErrorOf([&] { DrawCard(r); }), "vkAcquireNextImageKHR returned VK_ERROR_SURFACE_LOST_KHR");
}

// Windows gives a minimized window's surface no area, and no swapchain can be made for it.
// Deliberate, see docs/choices.md: a minimized window is captured only off screen.
TEST(Frame, AMinimizedWindowIsCapturedOnlyFromAnOffscreenImage) {
    using query_t = PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR;
    for (const bool offscreen : {false, true}) {
        TestRenderer r{offscreen ? "+set r_fbo 1" : ""};
        Test_ReplaceVulkan<query_t>("vkGetPhysicalDeviceSurfaceCapabilitiesKHR",
                                    [](VkPhysicalDevice gpu, VkSurfaceKHR surface, VkSurfaceCapabilitiesKHR* caps) {
                                        const VkResult result = Test_RealVulkan<query_t>(
                                            "vkGetPhysicalDeviceSurfaceCapabilitiesKHR")(gpu, surface, caps);
                                        // The real query still fills in the other fields and
                                        // supplies the result, so the renderer sees a successful
                                        // query with an extent of 0 by 0.
                                        if (test_vulkan.minimized) caps->currentExtent = {};
                                        return result;
                                    });

        // Set before the level starts, so the renderer has to come up without a usable surface as
        // well as draw without one.
        test_vulkan.minimized = true;
        StartCard(r);
        // Straight to the window, the three frames must be empty; with the off-screen image, they
        // must have pixels.
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(DrawCard(r).pixels.empty(), !offscreen);

        // The hook reads the flag on each query, so from here on the real extent is reported and
        // the card must appear without a restart.
        test_vulkan.minimized = false;
        ExpectCard(DrawCard(r));
    }
}

// Every image that the swapchain is made with may be handed out, so each is kept and drawn into.
// Deliberate, see docs/choices.md: every image of the swapchain is kept.
TEST(Frame, ASurfaceThatNeedsManyImagesHasThemAll) {
    struct row_t {
        uint32_t least, most, asked;
    };
    // The expected count is three, or the least if that is more, cut to the most. A least of 2
    // gives 3, and a most of 2 cuts 3 down to 2. In Vulkan a most of 0 means no limit, so {4, 0}
    // gives 4 and not 0.
    for (const auto& [least, most, asked] : {row_t{2, 8, 3}, {1, 2, 2}, {4, 0, 4}, {5, 8, 5}, {5, 0, 5}, {6, 6, 6}}) {
        EXPECT_EQ(vk_swapchain_image_count({.minImageCount = least, .maxImageCount = most}), asked) << least << most;
    }

    using query_t = PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR;
    static uint32_t made;
    TestRenderer r;
    Test_ReplaceVulkan<query_t>("vkGetPhysicalDeviceSurfaceCapabilitiesKHR",
                                [](VkPhysicalDevice gpu, VkSurfaceKHR surface, VkSurfaceCapabilitiesKHR* caps) {
                                    const VkResult result = Test_RealVulkan<query_t>(
                                        "vkGetPhysicalDeviceSurfaceCapabilitiesKHR")(gpu, surface, caps);
                                    caps->minImageCount = 5;
                                    return result;
                                });
    Test_ReplaceVulkan<PFN_vkGetSwapchainImagesKHR>(
        "vkGetSwapchainImagesKHR", [](VkDevice device, VkSwapchainKHR swapchain, uint32_t* count, VkImage* images) {
            const VkResult result = Test_RealVulkan<PFN_vkGetSwapchainImagesKHR>("vkGetSwapchainImagesKHR")(
                device, swapchain, count, images);
            // Vulkan returns the number of images when the array is null; with an array, the count
            // is how many were written. Only the first kind of call tells how many there are.
            if (!images) made = *count;
            return result;
        });
    StartCard(r);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("image count: 5\n"));
    // The driver may make more images than the five asked for, so this is a lower bound. It is an
    // assertion because with a count of 0 the loop below would check nothing.
    ASSERT_GE(made, 5);
    EXPECT_EQ(vk_swapchain.images.size(), made);
    // Two rounds, so that a driver that hands the images out in turn has each one drawn into and
    // then reused.
    for (uint32_t frame = 0; frame < 2 * made; ++frame) ExpectCard(DrawCard(r));
}

TEST(Frame, OneThatOutgrowsTheGeometryBufferIsDroppedOnce) {
    // With four vertexes each this makes 320,000, and the green polygon brings the totals to
    // 80,001 and 320,004. Both must stay below r_maxpolys and r_maxpolyverts as set below, so that
    // the geometry buffer is the limit that is met.
    constexpr int POLYGONS = 80'000;  // more than twice what the buffer holds
    for (const char* settings : {"", "+set r_fbo 1 +set r_bloom 1 +set r_ext_multisample 2"}) {
        SCOPED_TRACE(settings);
        TestRenderer r{Str_Format("+set developer 1 +set r_maxpolys 90000 +set r_maxpolyverts 360000 %s", settings)};
        AddPaint(r);
        r.Start();

        // Looked up once here, because AddPolygon registers its shader on each call and the loop
        // makes 80,000 of them.
        const refHandle_t paint = r->RE_RegisterShader("paint");
        const auto crowd = [&] {
            // Shrunk to the top left corner, so the polygons fill the buffer without hiding the
            // centre.
            const auto speck = Test_WallPolygon({.right = 0, .bottom = 0});
            for (int i = 0; i < POLYGONS; ++i) r->RE_AddPolyToScene(paint, 4, speck);
            // Added after the specks, so a green centre shows that geometry from the end of the
            // list was drawn too.
            AddPolygon(r, {.shader = "paint", .color = Opaque(CARD_GREEN)});
        };
        EXPECT_TRUE(r.DrawScene(crowd).pixels.empty());
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("...geometry buffer resized to 16384K\n"));
        // The larger buffer is kept: the same crowd now fits, and no further frame is lost.
        for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(r.DrawScene(crowd).Center(), CARD_GREEN);
    }
}

TEST(Frame, OneThatAnErrorLeftOpenDoesNotOutliveTheLevel) {
    TestRenderer r;
    // Raises the error from inside the drawing of a frame, once r_debugSurface has the renderer
    // call this import.
    r.imports.CM_DebugSurfaceDraw = [](debugPolygonFunc_t) { Com_Error(ERROR_DROP, "in mid-frame"); };
    StartCard(r);

    Cvar_Set("r_debugSurface", "1");
    EXPECT_EQ(Test_ErrorOf([&] { DrawCard(r); }), "in mid-frame");
    Cvar_Set("r_debugSurface", "0");

    // Begins a new level without having finished the broken frame; the card after it must be
    // whole.
    StartCard(r);
    ExpectCard(DrawCard(r));
}

TEST(Frame, OneWhoseVideoChangesSizeBetweenTwoDrawsIsDropped) {
    static TestRenderer* player;
    static int uploads;
    TestRenderer r;
    player = &r;
    uploads = 0;
    r.imports.CIN_PlayCinematic = [](auto...) { return 0; };
    r.imports.CIN_UploadCinematic = [](int handle) {
        // The shader's two stages upload once each per frame. The first frame takes uploads 1 and
        // 2, both 8 wide; the second takes 3 and 4, which are 8 and 16 wide, and is dropped; the
        // third takes 5 and 6, both 16 wide, and is drawn.
        const int side = ++uploads < 4 ? 8 : 16;
        const std::vector pixels(side * side, Opaque(CARD_GREEN));
        (*player)->RE_UploadCinematic(side, side, Bytes_OfArray(pixels), handle, true);
    };
    r.AddShaders("film { { videoMap film \n alphaFunc GT0 } { videoMap film } }");
    r.Start();

    const auto film = [&] { return r.DrawScene([&] { AddPolygon(r, {"film"}); }); };
    EXPECT_EQ(film().Center(), CARD_GREEN);
    EXPECT_TRUE(film().pixels.empty());
    EXPECT_EQ(film().Center(), CARD_GREEN);
}

// Each frame of a playing video uploads a new picture, which that frame shows.
TEST(Frame, AVideoShowsEachNewPictureWithoutWaitingForTheDevice) {
    static TestRenderer* player;
    static uint8_t green;
    static int waits;
    TestRenderer r;
    player = &r;
    r.imports.CIN_PlayCinematic = [](auto...) { return 0; };
    r.imports.CIN_UploadCinematic = [](int handle) {
        // A new shade for each upload, so a frame that showed the previous picture would be off by
        // 20 and fail the exact comparison.
        green += 20;
        const std::vector pixels(8 * 8, rgba_t{0, green, 0, 255});
        (*player)->RE_UploadCinematic(8, 8, Bytes_OfArray(pixels), handle, true);
    };
    Test_ReplaceVulkan<PFN_vkQueueWaitIdle>("vkQueueWaitIdle", [](auto... arguments) {
        return ++waits, Test_RealVulkan<PFN_vkQueueWaitIdle>("vkQueueWaitIdle")(arguments...);
    });
    Test_ReplaceVulkan<PFN_vkDeviceWaitIdle>("vkDeviceWaitIdle", [](auto... arguments) {
        return ++waits, Test_RealVulkan<PFN_vkDeviceWaitIdle>("vkDeviceWaitIdle")(arguments...);
    });
    r.AddShaders("film { { videoMap film } }");
    r.Start();

    const auto film = [&] { return r.DrawScene([&] { AddPolygon(r, {"film"}); }).Center(); };
    film();
    // Counted only from the second picture on, since starting up and making the image for the
    // first one may wait.
    waits = 0;
    for (int frame = 0; frame < 4; ++frame) {
        const rgb_t shown = film();
        EXPECT_EQ(shown, (rgb_t{0, green, 0}));
    }
    EXPECT_EQ(waits, 0);
}

TEST(Frame, ViewsAreCutToThePicture) {
    TestRenderer r;
    StartCard(r);
    const auto viewAt = [&](int x, int y, int side) {
        sceneDef_t scene = r.Scene();
        scene.x = x;
        scene.y = y;
        scene.width = scene.height = side;
        r->R_RenderScene(scene);
    };

    const testFrame_t frame = r.Draw([&] {
        // Covers pixels -60 to 39. Its red quarter ends at -11, so what remains is green; a view
        // squeezed into the visible part instead of cut would show red at the corner.
        viewAt(-60, -60, 100);
        // Starts at 130, so only its first 30 pixels are visible, and these lie in its red
        // quarter.
        viewAt(130, 130, 100);
        viewAt(500, 0, 100);
        viewAt(-500, -500, 100);
        // Drawn last. Its top left corner would paint the whole picture red, so the green and
        // background pixels below also show that it leaves no mark.
        viewAt(0, 0, 1 << 24);
    });
    EXPECT_EQ(frame.At(0, 0), CARD_GREEN);
    EXPECT_EQ(frame.At(39, 39), CARD_GREEN);
    EXPECT_EQ(frame.At(40, 39), TEST_BACKGROUND);
    EXPECT_EQ(frame.At(39, 40), TEST_BACKGROUND);
    EXPECT_EQ(frame.At(129, 159), TEST_BACKGROUND);
    EXPECT_EQ(frame.At(130, 130), CARD_RED);
    EXPECT_EQ(frame.At(159, 159), CARD_RED);
}

TEST(Frame, ASteadyOneNeitherWaitsForIdleNorMakesAnything) {
    static int calls;
    TestRenderer r{"+set r_fbo 1 +set r_bloom 1"};
    Test_ReplaceVulkan<PFN_vkDeviceWaitIdle>("vkDeviceWaitIdle", [](auto... arguments) {
        return ++calls, Test_RealVulkan<PFN_vkDeviceWaitIdle>("vkDeviceWaitIdle")(arguments...);
    });
    Test_ReplaceVulkan<PFN_vkQueueWaitIdle>("vkQueueWaitIdle", [](auto... arguments) {
        return ++calls, Test_RealVulkan<PFN_vkQueueWaitIdle>("vkQueueWaitIdle")(arguments...);
    });
    Test_ReplaceVulkan<PFN_vkAllocateMemory>("vkAllocateMemory", [](auto... arguments) {
        return ++calls, Test_RealVulkan<PFN_vkAllocateMemory>("vkAllocateMemory")(arguments...);
    });
    StartCard(r);
    // Draws everything once, picture and capture included, so that what is made on first use
    // exists before counting begins.
    DrawCard(r);

    calls = 0;
    const uint32_t pipelines = vk_get_statistics().pipe_objects_made;
    for (int frame = 0; frame < 8; ++frame) r.Show([&] { r->R_RenderScene(r.Scene()); });
    ExpectCard(DrawCard(r));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(vk_get_statistics().pipe_objects_made, pipelines);
}

}  // namespace
