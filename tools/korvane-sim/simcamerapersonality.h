#pragma once

#include <QString>

class SimCamera;

// One vendor's HTTP interface on a simulated camera. A personality adds its
// routes with SimCamera::addRoute (authentication, modes and the record are
// the camera's); it keeps whatever state its vendor's camera would show.
class SimCameraPersonality
{
public:
    virtual ~SimCameraPersonality() = default;
    virtual QString name() const = 0;
    virtual void install(SimCamera &camera) = 0;
};
