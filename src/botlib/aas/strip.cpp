// Once the reachabilities are known, bots need no faces but ladders; a file without the others is much smaller.
#include <utility>
#include <vector>

#include "botlib/aas/area_file.h"
#include "botlib/aas/world.h"

namespace {

// What is kept, and for each old vertex, edge and face its new number, or 0.
struct stripping_t {
    // Each list starts with one empty record, so the first thing kept gets number 1 and 0 stays
    // free to mean "not kept".
    aasLumps_t<botVector_t> kept = {.vertices = {{}}, .edges = {{}}, .faces = {{}}};
    std::vector<int32_t> vertexNumbers = std::vector<int32_t>(aas.vertices.size());
    std::vector<int32_t> edgeNumbers = std::vector<int32_t>(aas.edges.size());
    std::vector<int32_t> faceNumbers = std::vector<int32_t>(aas.faces.size());
};

// The sign, which gives the direction, survives: if old number 5 became 2, then -5 gives -2. What
// was not kept gives 0 for either sign.
int32_t Renumbered(const std::vector<int32_t>& numbers, int32_t reference) {
    return reference < 0 ? -numbers[-reference] : numbers[reference];
}

int32_t Append(auto& list, const auto& record) {
    list.push_back(record);
    return static_cast<int32_t>(list.size()) - 1;
}

int32_t KeepVertex(stripping_t& strip, int32_t vertex) {
    int32_t& number = strip.vertexNumbers[vertex];
    if (number == 0) number = Append(strip.kept.vertices, aas.vertices[vertex]);
    return number;
}

// An edge that several kept faces share is copied once, at its first use, and brings its two
// vertices along.
int32_t KeepEdge(stripping_t& strip, int32_t reference) {
    const auto [from, to] = aas.edges[std::abs(reference)];
    int32_t& number = strip.edgeNumbers[std::abs(reference)];
    if (number == 0) number = Append(strip.kept.edges, aas_edge_t{KeepVertex(strip, from), KeepVertex(strip, to)});
    return Renumbered(strip.edgeNumbers, reference);
}

int32_t KeepFace(stripping_t& strip, int32_t reference) {
    int32_t& number = strip.faceNumbers[std::abs(reference)];
    if (number == 0) {
        aas_face_t face = AAS_Face(reference);
        // This span must be taken before `firstEdge` changes, for it still reads the old edge
        // index.
        const auto edges = AAS_EdgesOf(face);
        face.firstEdge = static_cast<int32_t>(strip.kept.edgeIndex.size());
        for (const int32_t edge : edges) strip.kept.edgeIndex.push_back(KeepEdge(strip, edge));
        number = Append(strip.kept.faces, face);
    }
    return Renumbered(strip.faceNumbers, reference);
}

}  // namespace

void AAS_StripAreaGeometry() {
    stripping_t strip;
    for (int number = 0; number < AAS_AreaCount(); ++number) {
        const auto first = static_cast<int32_t>(strip.kept.faceIndex.size());
        // The area keeps its old range until this loop ends, since AAS_FacesOf reads it.
        for (const int32_t face : AAS_FacesOf(number)) {
            if (AAS_Face(face).flags & FACEF_LADDER) strip.kept.faceIndex.push_back(KeepFace(strip, face));
        }
        aas.areas[number].firstFace = first;
        aas.areas[number].faceCount = static_cast<int32_t>(strip.kept.faceIndex.size()) - first;
    }

    // This has to follow the loop over the areas, when the numbers are final. A reachability whose
    // face was dropped gets face 0.
    for (aas_reach_link_t& reach : aas.reaches) {
        if (!reach.NamesGeometry()) continue;
        reach.faceNumber = Renumbered(strip.faceNumbers, reach.faceNumber);
        reach.edgeNumber = Renumbered(strip.edgeNumbers, reach.edgeNumber);
    }

    // The old lists can go only now: all copying above read from them. The planes are untouched,
    // so each kept face's plane number still holds.
    aas.vertices = std::move(strip.kept.vertices);
    aas.edges = std::move(strip.kept.edges);
    aas.edgeIndex = std::move(strip.kept.edgeIndex);
    aas.faces = std::move(strip.kept.faces);
    aas.faceIndex = std::move(strip.kept.faceIndex);
    BotPrint(BOTPRINT_MESSAGE, "AAS data optimized.\n");
}
