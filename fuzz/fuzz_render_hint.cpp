// Arbitrary render_backend.conf contents: the hint they give, and the
// rendering back end that start-up chooses from it before anything else.
#include "settings.h"
#include "startup.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString hint = Settings::render_hint_of(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (hint != hint.trimmed())
        __builtin_trap();
    const QString lower = hint.toLower();
    const RenderBackend backend = renderBackendFor(lower);
    if ((backend == RenderBackend::OpenGL) != lower.contains(QLatin1String("opengl"))
        || (backend == RenderBackend::Software
            && (!lower.contains(QLatin1String("software")) || lower.contains(QLatin1String("opengl")))))
        __builtin_trap();
    return 0;
}
