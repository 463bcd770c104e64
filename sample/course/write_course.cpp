// write_course <file>: writes the sample's map.
#include <cstdio>
#include <fstream>

#include "base/bytes.h"
#include "course/course.h"
#include "map_writer/map_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_course <file>\n", stderr);
        return 2;
    }

    std::ofstream file{argv[1], std::ios::binary};
    file << Bytes_AsText(MapWriter_Write(Course_Scene())) << std::flush;
    if (!file) std::perror(argv[1]);
    return file ? 0 : 1;
}
