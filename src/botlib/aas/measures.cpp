/*
 * Computes areas, centres and volumes from the loaded world's faces and edges, building the sizes
 * of whole areas from those of their faces.
 */
#include "botlib/aas/measures.h"

#include <algorithm>

bool AAS_FaceHasEdge(const aas_face_t& face, int32_t edgeReference) {
    return std::ranges::any_of(AAS_EdgesOf(face),
                               [=](int32_t own) { return std::abs(own) == std::abs(edgeReference); });
}

float AAS_FacePolygonArea(const aas_face_t& face) {
    const std::span<const int32_t> edges = AAS_EdgesOf(face);
    float area = 0;
    // Fans triangles out from the first corner: four edges give two triangles, from edges 1 and 2.
    // The first and last edges touch that corner and would add nothing. Fewer than three edges
    // give 0.
    for (size_t i = 1; i + 1 < edges.size(); ++i) {
        const vector3_t corner = AAS_Edge(edges[0]).start;
        const aas_segment_t edge = AAS_Edge(edges[i]);
        area += 0.5f * Vec3_Length(Vec3_Cross(edge.start - corner, edge.end - corner));
    }
    return area;
}

vector3_t AAS_FaceCentroid(int faceNumber) {
    const aas_face_t& face = AAS_Face(faceNumber);
    vector3_t sum = {};
    for (const int32_t reference : AAS_EdgesOf(face)) {
        const aas_segment_t edge = AAS_Edge(reference);
        sum += edge.start + edge.end;
    }
    // Each corner of a closed outline is the end of two edges, so it was added twice: four edges
    // sum eight points, scaled by 0.125.
    return face.edgeCount > 0 ? sum * (0.5f / static_cast<float>(face.edgeCount)) : sum;
}

// The sum of the pyramids between one corner and each face.
float AAS_VolumeOfArea(int area) {
    const std::span<const int32_t> faces = AAS_FacesOf(area);
    if (faces.empty() || AAS_Face(faces[0]).edgeCount == 0) return 0;

    const vector3_t corner = AAS_Edge(std::abs(AAS_EdgesOf(AAS_Face(faces[0]))[0])).start;
    float sum = 0;
    for (const int32_t reference : faces) {
        const aas_face_t& face = AAS_Face(reference);
        // A stored plane faces the front area, which is outward for the area behind it. For the
        // front area, the opposite plane of the pair is taken.
        const aas_plane_t& outward = aas.planes[face.planeNumber ^ (face.backArea != area)];
        // The corner lies behind outward planes, so its distance is negative or 0, and subtracting
        // makes each pyramid count positively.
        sum -= outward.DistanceTo(corner) * AAS_FacePolygonArea(face);
    }
    return sum * (1.0f / 3);
}

float AAS_AreaGroundArea(int area) {
    float sum = 0;
    for (const int32_t face : AAS_FacesOf(area)) {
        if (AAS_FaceIsGround(face)) sum += AAS_FacePolygonArea(AAS_Face(face));
    }
    return sum;
}

vector3_t AAS_ProjectPointOnLine(vector3_t point, vector3_t lineStart, vector3_t lineEnd) {
    const vector3_t direction = Vec3_Normalized(lineEnd - lineStart);
    return Vec3_MA(lineStart, Vec3_Dot(point - lineStart, direction), direction);
}
