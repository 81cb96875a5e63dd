#include "http_singleton.h"

QString Http_singleton::get_user_agent(const QString &, bool) const
{
    return QStringLiteral("LUMORA-") + app_version();
}
