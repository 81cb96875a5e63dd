// Arbitrary saved-workspace texts. "@UUID@" in the input stands for this
// machine's identifier, so that inputs can reach the entry the reader keeps.
// Every tab that comes out opens a web address, and what the writer makes of
// the workspace is JSON.
#include "jsonparser.h"
#include "userworkspace.h"
#include "userworkspace_tab.h"
#include "userworkspace_window.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {
bool isWebAddress(const QString &address)
{
    QString cleaned;
    for (const QChar c : address) {
        if (c.unicode() > 0x20 && c.unicode() != 0x7f)
            cleaned.append(c);
    }
    const QString scheme = QUrl(cleaned).scheme().toLower();
    return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString uuid = JSONparser::application_uuid();
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    text.replace(QStringLiteral("@UUID@"), uuid);

    JSONparser parser;
    UserWorkspace *workspace = parser.parse_user_workspace(text);
    if (!workspace)
        return 0;
    if (workspace->get_app_uuid() != uuid)
        __builtin_trap();
    for (const UserWorkspace_Window *window : workspace->get_windows()) {
        for (const UserWorkspace_Tab *tab : window->get_tabs()) {
            if (!isWebAddress(tab->get_tab_url()))
                __builtin_trap();
        }
    }
    if (!QJsonDocument::fromJson(parser.build_user_workspace(workspace).toUtf8()).isObject())
        __builtin_trap();
    delete workspace;
    return 0;
}
