// The course's pictures. sample/data/scripts/course.shader says how some of them are used.
#pragma once

#include <string>
#include <vector>

#include "course/painting.h"

struct coursePicture_t {
    std::string name;  // in the archive
    int width;
    int height;
    painter_t painter;
};

std::vector<coursePicture_t> Course_Pictures();
