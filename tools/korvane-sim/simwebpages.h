#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class KorvaneSim;

// The recorder's web pages, written from what the client reads of them:
// - "/index.php": the landing page of a login; opens a session (cookie
//   PHPSESSID) and defines the page globals "wzusersession", "wzappcontrol",
//   "wzworkspaces" and "wzuserjsondata" (each a JSON text), then loads
//   "/js/qwebchannel.js" and greets "JsInterface" with log("page ready <path>");
//   what the bridge sends back lands in window.wzReceived;
//   a "wzaccount64" login token is read and its login noted ("token_login");
// - "/main.php": the same page for the session of the request's cookie (an
//   empty session without one);
// - "/bin/wzredirect.php?PHPSESSID=…&REDIRECTION=…": a known session gets its
//   cookie and a redirect to the Base64-decoded target; anything else a 403;
// - "/": a redirect to "/index.php", as a recorder answers;
// - "/auth/index.php": behind HTTP basic authentication;
// - "/files/export.txt": a download (attachment).
// Thread-safe; the routes stay with the simulator.
class SimWebPages
{
public:
    explicit SimWebPages(KorvaneSim &sim);
    ~SimWebPages();

    struct Settings
    {
        QString userLogin = QStringLiteral("operateur");
        QString serverHostname = QStringLiteral("korvane-sim");
        QString sessionAutoKey = QStringLiteral("autokey-0123");
        QString appControl = QStringLiteral("{\"wzpageautoreload\": true}");
        QString workspaces;  // empty: the global holds an empty text
        QString userJsonData = QStringLiteral("{\"user_name\": \"operateur\"}");
        QString authUser = QStringLiteral("admin");
        QString authPassword = QStringLiteral("secret");
        bool sendServerAddress = true; // put server_address/proto/port in the session
        QList<QPair<QString, QString>> menu; // more links of the pages' menu (label, address)
    };

    void setSettings(const Settings &settings);
    Settings settings() const;

    // The session ids handed out so far (newest last).
    QStringList sessions() const;
    // Opens a session without a page, as a login would.
    QString openSession();

    static QString redirectPath() { return QStringLiteral("/bin/wzredirect.php"); }

private:
    struct State;
    std::shared_ptr<State> m_state;
};
