/*
 * Turns window and tab data into records, posts them as a form and shows the outcome. A save
 * creates its own network manager, and the remembered reply tells get_response which answer
 * counts. Starting another save or destroying the worker drops the pending one without a box. The
 * prompter is shared by all workers of the process, while the manager and reply belong to one
 * worker.
 */
#include "userworkspace_utility.h"

#include "http_singleton.h"
#include "logger.h"
#include "safeurl.h"
#include "messageboxworkspaceprompter.h"
#include "networkaccessmanager.h"
#include "userworkspace_tab.h"
#include "userworkspace_window.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace {
const QString kLog = QStringLiteral("[INFO] UserWorkspace_utility :: ");

UserWorkspacePrompter *&installedPrompter()
{
    static UserWorkspacePrompter *prompter = nullptr;
    return prompter;
}
} // namespace

UserWorkspace_utility::UserWorkspace_utility(const QString &proto, const QString &address, const QString &port,
                                             QObject *parent)
    : QThread(parent), m_proto(proto), m_address(address), m_port(port)
{
    // If any of the three parts is empty, the server address stays empty and only a log line tells
    // of it.
    if (!proto.isEmpty() && !address.isEmpty() && !port.isEmpty())
        m_server_url = SafeUrl::serverRoot(proto, address, port);
    else
        logText("[WARN] UserWorkspace_utility :: url server failed to allocate");
}

UserWorkspace_utility::~UserWorkspace_utility()
{
    release_manager();
}

void UserWorkspace_utility::set_prompter(UserWorkspacePrompter *prompter)
{
    installedPrompter() = prompter;
}

UserWorkspacePrompter *UserWorkspace_utility::prompter()
{
    // Built at the first call and kept for the whole run; it serves again once set_prompter is
    // given null.
    static MessageBoxWorkspacePrompter fallback;
    return installedPrompter() ? installedPrompter() : &fallback;
}

void UserWorkspace_utility::release_manager()
{
    if (!m_manager)
        return;
    // A pending reply goes with its manager and is never shown.
    disconnect(m_manager, nullptr, this, nullptr);
    m_manager->release();
    m_manager = nullptr;
    m_reply = nullptr;
}

bool UserWorkspace_utility::tab_belongs(const QUrl &server, const QUrl &tab)
{
    if (server.isEmpty() || tab.isEmpty())
        return false;
    if (tab.scheme() != server.scheme())
        return false;
    if (tab.host(QUrl::FullyDecoded) != server.host(QUrl::FullyDecoded))
        return false;
    const int port = server.port();
    return port == 443 || port == 80 || port == tab.port();
}

QString UserWorkspace_utility::relative_tab_url(const QUrl &tab)
{
    const QString host = tab.toString(QUrl::RemovePath | QUrl::RemoveQuery);
    QString relative = tab.toString();
    if (!host.isEmpty())
        relative.remove(host);
    return QUrlQuery(relative).toString(QUrl::FullyEncoded);
}

UserWorkspace_Window *UserWorkspace_utility::window_record(int window_id, const QRect &geometry, bool maximized,
                                                           const QList<QUrl> &tabs, const QUrl &server)
{
    auto *record = new UserWorkspace_Window(window_id, geometry.x(), geometry.y(), geometry.width(),
                                            geometry.height(), maximized ? 1 : 0);
    // A window with a single tab, or none, is saved with its geometry alone.
    if (tabs.size() <= 1)
        return record;
    for (int i = 0; i < tabs.size(); ++i) {
        const QUrl &url = tabs.at(i);
        // Skipped tabs still use up their number: if tab 1 of three is foreign, the record can
        // hold tabs 0 and 2, not 0 and 1.
        if (url.isEmpty() || !tab_belongs(server, url))
            continue;
        const QString prefix = QStringLiteral("[INFO] UserWorkspace utility :: window ") + QString::number(window_id)
            + QStringLiteral(" // tab ") + QString::number(i);
        logLine(prefix + QStringLiteral(" :: host url :: ") + url.toString(QUrl::RemovePath | QUrl::RemoveQuery));
        const QString tab_url = relative_tab_url(url);
        logLine(prefix + QStringLiteral(" :: tab url :: ") + tab_url);
        // Every tab of the server is kept, in tab order.
        record->add_tab(new UserWorkspace_Tab(i, tab_url));
        logLine(prefix + QStringLiteral(" :: append tab"));
    }
    return record;
}

QByteArray UserWorkspace_utility::save_body(const QString &key, const QString &app_uuid,
                                            const QString &app_terminal, const QString &app_position,
                                            const QString &vpn_domain)
{
    // The URL variant of Base64 writes "-" and "_" for "+" and "/", which have a meaning of their
    // own in forms and addresses.
    const QString position =
        QString::fromLatin1(app_position.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
    SafeUrl::Items items{{QStringLiteral("key"), key},
                         {QStringLiteral("wzctrl"), QStringLiteral("save")},
                         {QStringLiteral("app_uuid"), app_uuid},
                         {QStringLiteral("app_terminal"), app_terminal},
                         {QStringLiteral("app_position"), position}};
    // The field is left out altogether, not sent empty, when there is no VPN domain.
    if (!vpn_domain.isEmpty())
        items.append({QStringLiteral("wzvpndomain"), vpn_domain});
    return SafeUrl::query(items);
}

void UserWorkspace_utility::send_save_request(const QString &key, const QString &app_uuid,
                                              const QString &app_terminal, const QString &app_position)
{
    logLine(kLog + QStringLiteral("send_save_request to ") + m_server_url);
    const QString target = m_server_url + QStringLiteral("/config/bin/wzworkspace-json.php");
    const QString vpn_domain = Http_singleton::instance()->get_vpn_domain();
    const QByteArray body = save_body(key, app_uuid, app_terminal, app_position, vpn_domain);
    // A second body built just for the log, with the key masked; the other fields are the same as
    // in the posted one.
    const QByteArray shown = save_body(QStringLiteral("***"), app_uuid, app_terminal, app_position, vpn_domain);
    logLine(kLog + QStringLiteral("url_send          ") + target);
    logLine(kLog + QStringLiteral("_post_variables  ") + QString::fromUtf8(shown));

    // Gives up an earlier save still waiting for its answer, so m_manager and m_reply describe one
    // request at a time.
    release_manager();
    // Created without a parent, so it must be given back through release(), here or in
    // get_response.
    m_manager = new NetworkAccessManager(nullptr);
    m_manager->carryAcceptedFor(QUrl(m_server_url));
    QNetworkRequest request{QUrl(target)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    connect(m_manager, &QNetworkAccessManager::finished, this, &UserWorkspace_utility::get_response);
    m_reply = m_manager->post(request, body);
}

void UserWorkspace_utility::get_response(QNetworkReply *reply)
{
    // Accepts the reply of the current save only. m_reply is null when nothing is pending, and no
    // reply matches it then.
    if (!reply || reply != m_reply)
        return;
    // The network error is not looked at separately: a failed request with an empty body has no
    // readable code and ends up as -10.
    const QByteArray body = reply->readAll();
    logLine(kLog + QStringLiteral("origin                 ") + reply->url().toString());
    logLine(kLog + QStringLiteral("return_code ") + QString::number(return_code(body)));

    // The manager leaves the worker before the box: the box's event loop may
    // see the worker go, and the manager is deleted only after this handler.
    NetworkAccessManager *manager = m_manager;
    // From here on the reply and its manager are reached through locals. Code added after the box
    // must not touch a member, since the worker may be gone by then.
    disconnect(manager, nullptr, this, nullptr);
    m_manager = nullptr;
    m_reply = nullptr;
    prompter()->show_result(result_notice(body));
    manager->release();
}
