// The camera personalities known by name: one line per vendor.
#include "simcamera.h"
#include "simcamera_axis.h"
#include "simcamera_fuji.h"
#include "simcamera_hanwha.h"
#include "simcamera_hik.h"

#include <memory>

// Registers a factory for each built-in personality under that class's own name. The work sits in
// the initialiser of a function-local static, so it runs once however often this is called, even
// from several threads.
void SimCamera::registerBuiltins()
{
    static const bool done = [] {
        registerPersonality(SimCameraHik::name_(), [] { return std::make_unique<SimCameraHik>(); });
        registerPersonality(SimCameraFuji::name_(), [] { return std::make_unique<SimCameraFuji>(); });
        registerPersonality(SimCameraAxis::name_(), [] { return std::make_unique<SimCameraAxis>(); });
        registerPersonality(SimCameraHanwha::name_(), [] { return std::make_unique<SimCameraHanwha>(); });
        return true;
    }();
    Q_UNUSED(done)
}
