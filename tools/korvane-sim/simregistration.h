#pragma once

#include <QString>

#include <memory>

class KorvaneSim;

// The recorder's answers to a client that registers it as a favourite, on
// "/cgi-bin/wzapictrl":
// - "wzctrl=systemversion": {"systemversion", "systemos"}, plus
//   "wzvpndomainname" and "www-index" for a hub (setHub);
// - "wzctrl=getuserkey": {"userkey", "userlogin"} for a known session key.
// Thread-safe; the operations stay with the simulator.
class SimRegistration
{
public:
    struct Answer
    {
        QString systemVersion = QStringLiteral("5.4.2");
        QString systemOs = QStringLiteral("korvane-os 12");
        QString vpnDomainName;  // with wwwIndex: a hub without user keys
        QString wwwIndex;
        QString userKey = QStringLiteral("userkey-5f2c9a71d0e4");
        QString userLogin = QStringLiteral("operateur");
    };

    explicit SimRegistration(KorvaneSim &sim);

    void setAnswer(const Answer &answer);
    Answer answer() const;

    static QString path() { return QStringLiteral("/cgi-bin/wzapictrl"); }

private:
    struct State;
    std::shared_ptr<State> m_state;
};
