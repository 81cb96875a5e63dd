#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

class KorvaneSim;

// The recorders' bandwidth test resource "/lib/256k.bytes": 262,144 bytes,
// or a 404 page. A stall is a fault of the simulator.
class SimBandwidth
{
public:
    static QString path() { return QStringLiteral("/lib/256k.bytes"); }
    static constexpr int kSize = 262144;
    void install(KorvaneSim &sim);
    void setNotFound(bool notFound) { m_notFound = notFound; }

private:
    std::atomic<bool> m_notFound{false};
};
