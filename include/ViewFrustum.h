#ifndef QUILLMOOR_VIEW_FRUSTUM_H
#define QUILLMOOR_VIEW_FRUSTUM_H

#include <glm/vec3.hpp>

// One plane of the view frustum in level space. The normal points into the
// frustum, so a point is inside (or on) the plane when distance() >= 0.
class FrustumPlane {
public:
    FrustumPlane();

    // Plane through three points; the winding (a, b, c) decides the normal's side.
    void set(glm::vec3 a, glm::vec3 b, glm::vec3 c);

    float distance(glm::vec3 p) const;

    glm::vec3 normal;
    float d;
};

#endif
