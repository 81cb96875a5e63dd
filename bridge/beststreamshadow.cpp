/*
 * Builds a second VideoPlugin for an overlay's best stream, from a description copied field by
 * field with the stream's address and codec swapped in.
 */
#include "beststreamshadow.h"

#include "logger.h"
#include "overlaydescription.h"
#include "pageinput.h"
#include "videoplugin.h"

OverlayDescription BestStreamShadow::description(const OverlayDescription &of)
{
    OverlayDescription shadow;
    // With codec "h264", a best stream codec of "h265" wins; an empty one falls back to "h264".
    shadow.codec = of.best_stream_codec.isEmpty() ? of.codec : of.best_stream_codec;
    shadow.ip = of.ip;
    shadow.proto = of.proto;
    // The best stream becomes the shadow's main address. Fields not assigned here keep their
    // defaults, so a new setting the shadow needs must be added.
    shadow.url = of.best_videostream_url;
    shadow.video_id = of.video_id;
    shadow.height = of.height;
    shadow.width = of.width;
    shadow.left = of.left;
    shadow.top = of.top;
    shadow.videoport = of.videoport;
    shadow.session_id = of.session_id;
    shadow.auth_token = of.auth_token;
    shadow.videoquality = of.videoquality;
    shadow.videobuffer = of.videobuffer;
    shadow.aspect_ratio = of.aspect_ratio;
    shadow.videoloop = of.videoloop;
    shadow.zoom = of.zoom;
    shadow.dewarp360_enable = of.dewarp360_enable;
    // Off even when the overlay allows it.
    shadow.fullscreen_enable = false;
    return shadow;
}

VideoPlugin *BestStreamShadow::create(const OverlayDescription &of)
{
    const QString id = QString::number(of.video_id);
    if (!of.has_best_stream()) {
        logLine(QStringLiteral("[WARN] VideoPlugin [") + id
                + QStringLiteral("] :: create_best_stream_shadow :: no best stream available"));
        // Callers must expect null.
        return nullptr;
    }
    // Nothing here keeps or deletes the returned object.
    auto *shadow = new VideoPlugin(description(of));
    logLine(QStringLiteral("[INFO] VideoPlugin [") + id
            + QStringLiteral("] :: create_best_stream_shadow :: shadow created :: codec=")
            + PageInput::log_text(shadow->description().codec) + QStringLiteral(" url=")
            + PageInput::log_text(of.best_videostream_url));
    return shadow;
}
