#pragma once

struct OverlayDescription;
class VideoPlugin;

// The stand-in of an overlay in full screen: a second overlay on the camera's
// best stream, built but not displayed. It keeps of the first only what its
// stream and picture need (codec, server, session, token, quality, buffer,
// aspect ratio, loop, zoom, dewarping), never goes full screen by itself and
// has no shape zones, texts, events, PTZ or best stream of its own.
class BestStreamShadow
{
public:
    // The shadow's description; of must have a best stream.
    static OverlayDescription description(const OverlayDescription &of);
    // A new overlay without parent, or null (logged) when of has no best stream.
    static VideoPlugin *create(const OverlayDescription &of);
};
