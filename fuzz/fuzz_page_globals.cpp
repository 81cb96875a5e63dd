// The globals a server page hands over after each load ("wzusersession",
// "wzappcontrol", "wzuserjsondata": the input's parts between NULs), read for a
// page of one of a few server addresses (the first byte chooses). Whatever the
// page says, the server that the session then names, where the tabs, the
// update check and the favourite registration go with the session's secrets,
// is the page's own host, on the page's scheme, with a port number.
#include "pagesession.h"
#include "sessionredirect.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {
const QList<QUrl> kPages{QUrl(QStringLiteral("https://srv.example:8443/index.php")),
                         QUrl(QStringLiteral("https://srv.example/index.php")),
                         QUrl(QStringLiteral("http://192.168.1.20/main.php?section=live")),
                         QUrl(QStringLiteral("https://op@srv.example:8443/x.php")),
                         QUrl(QStringLiteral("http://[fd00::20]:8080/index.php"))};

bool port_number(const QString &port)
{
    bool ok = false;
    const int n = port.toInt(&ok);
    return port == QLatin1String("-1") || (ok && n > 0 && n < 65536 && port.size() <= 5 && port.at(0).isDigit());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QUrl &page = kPages.at(data[0] % kPages.size());
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)).split('\0');
    const auto part = [&parts](int i) { return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString(); };

    const PageSession s = PageSession::read(PageSession::global_object(part(0)), page);
    if (s.server_proto != page.scheme() || !port_number(s.server_port))
        __builtin_trap();
    const QUrl server = QUrl::fromUserInput(SessionRedirect::server_of(s.server_proto, s.server_address, s.server_port)
                                            + QStringLiteral("/cgi-bin/dadaz"));
    if (server.isValid() && !server.host().isEmpty()
        && (server.host() != page.host() || server.scheme() != page.scheme()))
        __builtin_trap();

    PageSession::page_auto_reload(PageSession::global_object(part(1)));
    QString login;
    QString password;
    PageSession::read_user_json(PageSession::global_object(part(2)), &login, &password);
    return 0;
}
