/*
 * Takes snapshot posts apart by hand and keeps them for inspection. handle() reads the boundary
 * from the Content-Type header, walks the body from delimiter to delimiter and sorts the parts
 * into the image and the text fields. Parsing works on local data, and the mutex is held only to
 * append the finished upload.
 */
#include "simsnapshotupload.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponse.h"

#include <QMutexLocker>
#include <QRegularExpression>

namespace {
// Returns the text between the quotes after key=, or an empty array when there is none. The key
// goes into the pattern unescaped, so it must hold no special characters.
QByteArray disposition_value(const QByteArray &disposition, const QByteArray &key)
{
    const QRegularExpression re(QStringLiteral("%1=\"([^\"]*)\"").arg(QString::fromLatin1(key)));
    const QRegularExpressionMatch match = re.match(QString::fromLatin1(disposition));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}
} // namespace

void SimSnapshotUpload::install(KorvaneSim &sim)
{
    // The route keeps a pointer to this object, which must therefore live as long as the route can
    // be called.
    sim.addRoute("POST", path(), [this](const SimRequest &request) { return handle(request); });
}

QList<SimSnapshotUpload::Upload> SimSnapshotUpload::uploads() const
{
    QMutexLocker lock(&m_mutex);
    return m_uploads;
}

void SimSnapshotUpload::reset()
{
    QMutexLocker lock(&m_mutex);
    m_uploads.clear();
}

SimResponse SimSnapshotUpload::handle(const SimRequest &request)
{
    const QByteArray type = request.header("Content-Type");
    const int at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return SimResponse::text("not multipart", 400);
    QByteArray boundary = type.mid(at + 9);
    // For "ab" in quotes the closing quote is at index 3, so 3 - 1 = 2 characters are taken from
    // index 1.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    Upload upload;
    upload.cookie = request.header("Cookie");
    const QByteArray &body = request.body;
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after the delimiter mark the end of the form.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF after the delimiter
        const int head_end = body.indexOf("\r\n\r\n", pos);
        if (head_end < 0)
            break;
        // The CRLF before a delimiter belongs to the delimiter, so searching for both keeps it out
        // of the content. A part with no delimiter after it is dropped, while those already read
        // are kept.
        const int next = body.indexOf("\r\n" + delimiter, head_end + 4);
        if (next < 0)
            break;
        QByteArray disposition, content_type;
        for (const QByteArray &line : body.mid(pos, head_end - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const int colon = l.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = l.left(colon).trimmed().toLower();
            if (name == "content-disposition")
                disposition = l.mid(colon + 1).trimmed();
            else if (name == "content-type")
                content_type = l.mid(colon + 1).trimmed();
        }
        const QByteArray content = body.mid(head_end + 4, next - head_end - 4);
        const QByteArray name = disposition_value(disposition, "name");
        if (name == "image") {
            upload.image = content;
            upload.imageContentType = content_type;
            upload.imageFileName = disposition_value(disposition, "filename");
        } else if (!name.isEmpty()) {
            upload.fields.insert(QString::fromLatin1(name), QString::fromLatin1(content));
        }
        // Steps over that CRLF only, so pos is again at the start of a delimiter, as the loop
        // expects.
        pos = next + 2;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_uploads.append(upload);
    }
    return SimResponse::text("OK");
}
