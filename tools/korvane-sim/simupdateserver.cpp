/*
 * Answers GET requests below "/wzapps/" from content held in memory. The setters fill a table
 * keyed by path below the product directory; handle() strips that directory from the request,
 * records the rest and serves either the listing or the table entry. One mutex guards all
 * changeable state, so content can be replaced while requests are being answered.
 */
#include "simupdateserver.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponse.h"

#include <QCryptographicHash>
#include <QMutexLocker>

SimUpdateServer::SimUpdateServer(const QString &code) : m_code(code) {}

QString SimUpdateServer::directoryOf(const QString &code)
{
    // For the code "abc" the digest starts with 90015, which gives "/wzapps/90015_abc/".
    const QByteArray md5 = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Md5).toHex();
    return QStringLiteral("/wzapps/") + QString::fromLatin1(md5.left(5)) + QLatin1Char('_') + code + QLatin1Char('/');
}

QString SimUpdateServer::directory() const
{
    return directoryOf(m_code);
}

void SimUpdateServer::install(KorvaneSim &sim)
{
    // The handler captures this object by pointer, so the object has to live as long as the route
    // can be called.
    sim.addRoute("GET", QStringLiteral("/wzapps/*"), [this](const SimRequest &r) { return handle(r); });
}

void SimUpdateServer::setListingForm(ListingForm form)
{
    QMutexLocker lock(&m_mutex);
    m_form = form;
}

void SimUpdateServer::setTracks(const QStringList &tracks)
{
    QMutexLocker lock(&m_mutex);
    m_tracks = tracks;
}

void SimUpdateServer::setListingBody(const QByteArray &body, int status)
{
    QMutexLocker lock(&m_mutex);
    m_listingBody = body;
    // Any status above 0 makes handle() send this body as text/html, whatever listing form is set.
    m_listingStatus = status;
}

void SimUpdateServer::setIndex(const QString &track, const QString &channel, const QByteArray &body, int status)
{
    QMutexLocker lock(&m_mutex);
    // The key has to equal the path handle() looks up, such as "stable/beta/index.json". Setting
    // the same track and channel again replaces the entry.
    m_files.insert(track + QLatin1Char('/') + channel + QStringLiteral("/index.json"),
                   {body, status, "application/json"});
}

void SimUpdateServer::setMarker(const QString &track, const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_files.insert(track + QStringLiteral("/upgrade.json"), {body, 200, "application/json"});
}

void SimUpdateServer::setChangelog(const QString &track, const QByteArray &markdown)
{
    QMutexLocker lock(&m_mutex);
    m_files.insert(track + QStringLiteral("/CHANGELOG.md"), {markdown, 200, "text/markdown; charset=utf-8"});
}

void SimUpdateServer::setPackage(const QString &name, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    m_files.insert(packagePath(name), {bytes, 200, "application/octet-stream"});
}

QStringList SimUpdateServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void SimUpdateServer::reset()
{
    QMutexLocker lock(&m_mutex);
    m_form = ListingForm::Html;
    m_tracks.clear();
    m_listingBody.clear();
    m_listingStatus = 0;
    m_files.clear();
    m_requests.clear();
}

// Reads m_form and m_tracks without locking because handle() already holds the mutex, which is not
// recursive: locking here would deadlock.
QByteArray SimUpdateServer::listing() const
{
    QByteArray body;
    if (m_form == ListingForm::ObjectStore) {
        // mid(8) drops the eight characters of "/wzapps/", leaving a prefix such as "90015_abc/",
        // since the bucket name has its own element.
        body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult><Name>wzapps</Name><Prefix>"
               + directory().mid(8).toUtf8() + "</Prefix>";
        for (const QString &t : m_tracks)
            body += "<CommonPrefixes><Prefix>" + t.toUtf8() + "/</Prefix></CommonPrefixes><Contents><Key>"
                    + t.toUtf8() + "/</Key><Size>0</Size></Contents>";
        body += "</ListBucketResult>\n";
        return body;
    }
    body = "<html><head><title>Index of " + directory().toUtf8() + "</title></head><body><h1>Index of "
           + directory().toUtf8() + "</h1><hr><pre><a href=\"../\">../</a>\n";
    for (const QString &t : m_tracks)
        body += "<a href=\"" + t.toUtf8() + "/\">" + t.toUtf8() + "/</a>   14-Sep-2026 09:02    -\n";
    body += "</pre><hr></body></html>\n";
    return body;
}

SimResponse SimUpdateServer::handle(const SimRequest &request)
{
    QMutexLocker lock(&m_mutex);
    const QString dir = directory();
    if (!request.path.startsWith(dir))
        return SimResponse::notFound();
    const QString rest = request.path.mid(dir.size());
    // Recorded before the lookup, so paths that end in 404 are listed too. A request for the
    // directory itself is recorded as an empty string; one outside the directory is not recorded.
    m_requests.append(rest);
    if (rest.isEmpty()) {
        if (m_listingStatus > 0)
            return SimResponse::text(m_listingBody, m_listingStatus, "text/html");
        return SimResponse::text(listing(), 200,
                                 m_form == ListingForm::Html ? "text/html" : "application/xml");
    }
    const auto it = m_files.constFind(rest);
    if (it == m_files.constEnd())
        return SimResponse::notFound();
    return SimResponse::text(it->bytes, it->status, it->type);
}
