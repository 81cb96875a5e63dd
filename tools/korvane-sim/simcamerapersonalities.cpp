// The camera personalities known by name: one line per vendor.
#include "simcamera.h"
#include "simcamera_fuji.h"
#include "simcamera_hik.h"

#include <memory>

void SimCamera::registerBuiltins()
{
    static const bool done = [] {
        registerPersonality(SimCameraHik::name_(), [] { return std::make_unique<SimCameraHik>(); });
        registerPersonality(SimCameraFuji::name_(), [] { return std::make_unique<SimCameraFuji>(); });
        return true;
    }();
    Q_UNUSED(done)
}
