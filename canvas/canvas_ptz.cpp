// The page's server a snapshot may go to.
#include "canvas.h"

#include <QUrl>

// Accepts an address only if its scheme, host and port equal those of the page's server. A missing
// port counts as 443 for https and 80 otherwise; an empty page server matches nothing.
bool Canvas::on_page_server(const QString &address) const
{
    const QUrl target(address), page(page_server);
    if (page_server.isEmpty() || !target.isValid() || !page.isValid() || page.host().isEmpty())
        return false;
    const auto port_of = [](const QUrl &u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return target.scheme().compare(page.scheme(), Qt::CaseInsensitive) == 0
           && target.host().compare(page.host(), Qt::CaseInsensitive) == 0 && port_of(target) == port_of(page);
}
