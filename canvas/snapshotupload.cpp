// Snapshot uploads: the form fields, the server check that keeps the session
// on the view's servers, and the multipart post.
#include "snapshotupload.h"

#include "logger.h"
#include "pagetext.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace {
// Holds the one provider that all uploads share. The static is built on the first call and stays
// an empty function until set_network_access fills it, which post checks for.
std::function<QNetworkAccessManager *()> &upload_access()
{
    static std::function<QNetworkAccessManager *()> provider;
    return provider;
}
} // namespace

SnapshotUpload::SnapshotUpload(Trusted trusted) : trusted(std::move(trusted))
{
}

void SnapshotUpload::set_network_access(std::function<QNetworkAccessManager *()> provider)
{
    // Replaces the provider for every SnapshotUpload at once, since the slot belongs to the
    // program and not to an object.
    upload_access() = std::move(provider);
}

QString SnapshotUpload::label(const QString &overlay_text, const QString &timestamp, bool *timestamp_only)
{
    *timestamp_only = overlay_text.isEmpty();
    // An overlay text already contained in the time is not repeated: "Gate" with "10:15" gives
    // "Gate | 10:15", while "Gate" with "Gate 10:15" gives "Gate 10:15" alone. The flag stays
    // false in that second case, because it looks only at whether the overlay text is empty.
    if (overlay_text.isEmpty() || timestamp.contains(overlay_text))
        return timestamp;
    return overlay_text + QStringLiteral(" | ") + timestamp;
}

QHash<QString, QString> SnapshotUpload::form_fields(const QString &query, bool full, const QString &step)
{
    QHash<QString, QString> parameters;
    // Empty parts kept for a full-size snapshot are dropped below, as they split into a single
    // piece without "=".
    const QStringList parts = query.split(QLatin1Char('&'), full ? Qt::KeepEmptyParts : Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString name, value;
        if (full) {
            // For "k=a=b" this branch keeps "a" and the other one keeps "a=b". Neither decodes
            // percent escapes, so values go on as they stand in the address.
            const QStringList pieces = part.split(QLatin1Char('='));
            if (pieces.size() < 2)
                continue;
            name = pieces.at(0);
            value = pieces.at(1);
        } else {
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq < 1)
                continue;
            name = part.left(eq);
            value = part.mid(eq + 1);
        }
        // The logger masks the values of secret-named fields, the session id's too.
        logLine(step + PageText::for_log(name) + QStringLiteral(" + ") + PageText::for_log(value));
        // A name that occurs twice keeps its last value.
        parameters.insert(name, value);
    }
    return parameters;
}

void SnapshotUpload::send(const QImage &image, const QString &session_id, const QString &upload_uri,
                          bool full) const
{
    if (session_id.isEmpty() || upload_uri.isEmpty())
        return;
    const QString step = full ? QStringLiteral("[INFO] Plugin :: get snapshot full :: send image params :: ")
                              : QStringLiteral("[INFO] Plugin :: get snapshot :: send image params :: ");
    const int mark = upload_uri.indexOf(QLatin1Char('?'));
    // The query is cut off first, so that both the server check and the post get the bare address.
    const QString address = mark < 0 ? upload_uri : upload_uri.left(mark);
    // The session id never leaves for another server than the view's own.
    if (!trusted || !trusted(address)) {
        logLine(QStringLiteral("[WARN] Plugin :: get snapshot :: upload address is not on the view's server :: "
                               "nothing sent"));
        return;
    }
    QHash<QString, QString> parameters;
    if (mark >= 0)
        parameters = form_fields(upload_uri.mid(mark + 1), full, step);
    // The deep copy gives post pixels of its own, independent of the buffer behind the caller's
    // image.
    post(image.copy(), parameters, address, session_id);
}

void SnapshotUpload::post(QImage image, QHash<QString, QString> parameters, const QString &upload_url,
                          const QString &session_id)
{
    logLine(QStringLiteral("[INFO] Plugin :: uploadImage_multipart :: upload_url ") + PageText::for_log(upload_url));
    logLine(QStringLiteral("[INFO] Plugin :: uploadImage_multipart :: session id ***"));
    // The provider is asked again at each post, so no manager pointer is kept between uploads.
    QNetworkAccessManager *manager = upload_access() ? upload_access()() : nullptr;
    if (!manager) {
        logLine(QStringLiteral("[WARN] Plugin :: uploadImage_multipart :: no network access :: nothing sent"));
        return;
    }
    QNetworkRequest request(QUrl(upload_url, QUrl::TolerantMode));
    // The session travels twice, as this cookie and as a form field added below.
    request.setRawHeader(QByteArrayLiteral("Cookie"), QByteArrayLiteral("PHPSESSID=") + session_id.toUtf8());

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality -1 means Qt's default. Encoding comes before the multipart body is allocated, so
    // this early return has no body to free.
    if (!image.save(&buffer, "JPG", -1)) {
        logLine(QStringLiteral("[ERROR] Plugin :: Failed to convert to JPEG"));
        return;
    }
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart image_part;
    image_part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("image/jpg"));
    image_part.setHeader(QNetworkRequest::ContentDispositionHeader,
                         QByteArrayLiteral("form-data; name=\"image\"; filename=\"test.jpg\";"));
    image_part.setBody(jpeg);
    body->append(image_part);
    // Inserting replaces a field of the same name taken from the query, so the form carries the
    // session given by the caller, and only once.
    parameters.insert(QStringLiteral("PHPSESSID"), session_id);
    // QHash has no fixed order, so the fields may follow the image in a different order from one
    // run to the next.
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        logLine(QStringLiteral("[INFO] Plugin :: headers value ") + PageText::for_log(it.key()) + QStringLiteral(" - ")
                + PageText::for_log(it.value()));
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"") + it.key().toUtf8() + '"');
        part.setBody(it.value().toLatin1());
        body->append(part);
    }
    QNetworkReply *reply = manager->post(request, body);
    // The body must live as long as the reply that reads from it. As the reply's child it is
    // deleted together with it once finished is emitted, which also happens after an error.
    body->setParent(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
