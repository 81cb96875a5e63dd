#pragma once

#include <QList>
#include <QMutex>
#include <QString>

class KorvaneSim;
struct SimRequest;
struct SimResponse;

// The recorder's web PTZ: a live view without a camera driver sends each
// gesture as a GET of the view's event address with one gesture field in the
// query ("holdclic=x,y", "releaseclic=x,y", "clic=x,y", "rightclic=1",
// "zoom=in,out" or "area=left,top,width,height"), the picture size
// ("resolution=WxH") and the session ("PHPSESSID"). Each is recorded as a
// line "<gesture>=<value> <resolution>[ PHPSESSID=<id>]"; the answer is
// "OK". Thread-safe.
class SimWebPtz
{
public:
    static QString path() { return QStringLiteral("/cgi-bin/wzptzevent"); }

    void install(KorvaneSim &sim);
    QStringList gestures() const;
    void reset();

    SimResponse handle(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QStringList m_gestures;
};
