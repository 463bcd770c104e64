// A renderer without a device that has the images "a", "b" and "c", and two lightmaps.
#pragma once

#include <gmock/gmock.h>

#include "renderer/images/image.h"
#include "renderer/shaders/registry.h"
#include "renderer/world/world.h"
#include "renderer_fixture/test_renderer.h"

class ShaderTest : public testing::Test {
protected:
    ShaderTest() {
        for (const char* name : {"a", "b", "c"}) test.AddImage(name, RGBA_WHITE);
        Restart();
    }

    void Restart() {
        test.StartWithoutDevice();
        for (texImage_t*& image : lightmaps_) image = R_CreateImage("*lightmap", nullptr, {}, 1, 1, IMAGE_LIGHTMAP);
        worldLightmaps.images = lightmaps_;
        Test_TakeOutput();
    }

    // The shader "s" with that body, in which ';' stands for a line break.
    shaderRecord_t& Compile(std::string body, const std::string& extension = ".shader", int lightmap = LMINDEX_NONE) {
        std::ranges::replace(body, ';', '\n');
        test.core.AddFile("scripts/s.shaderx", "");
        test.core.AddFile("scripts/s" + extension, "s\n{\n" + body + "\n}\n");
        Restart();
        return *R_FindOrLoadShader("s", lightmap, true);
    }

    TestRenderer test;

private:
    std::array<texImage_t*, 2> lightmaps_;
};
