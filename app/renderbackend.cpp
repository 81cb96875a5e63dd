#include "startup.h"

RenderBackend renderBackendFor(const QString &hint)
{
    if (hint.contains(QLatin1String("opengl")))
        return RenderBackend::OpenGL;
    if (hint.contains(QLatin1String("software")))
        return RenderBackend::Software;
    return RenderBackend::Rhi;
}
