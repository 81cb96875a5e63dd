#pragma once

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>

class KorvaneSim;
class SimResponder;
struct SimRequest;
struct SimResponse;

// The recorder's web PTZ: a live view without a camera driver sends each
// gesture as a GET of the view's event address with one gesture field in the
// query ("holdclic=x,y", "releaseclic=x,y", "clic=x,y", "rightclic=1",
// "zoom=in,out", "area=left,top,width,height" or "joystick=x,y,z"), the
// picture size ("resolution=WxH", not for the joystick) and the session
// ("PHPSESSID"). Each is recorded as a line
// "<gesture>=<value>[ <resolution>][ PHPSESSID=<id>]" (the session when not
// empty), and its query as sent
// (rawQueries); the answer is "OK", after `setDelay` ms, or only at `release`
// while `setHold` is on. Thread-safe; release runs on the simulator's thread.
class SimWebPtz
{
public:
    static QString path() { return QStringLiteral("/cgi-bin/wzptzevent"); }

    void install(KorvaneSim &sim);
    QStringList gestures() const;
    QStringList rawQueries() const;
    void reset();

    void setDelay(int ms);
    void setHold(bool hold);
    // Answers every held request.
    void release();
    int held() const;

    SimResponse handle(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QStringList m_gestures;
    QStringList m_raw;
    int m_delay = 0;
    bool m_hold = false;
    QList<QPointer<SimResponder>> m_held;
};
