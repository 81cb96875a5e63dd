/*
 * Plays the receiving end of a transmission: it checks codes, takes uploaded minutes and single
 * images, and compares each with its declared size and SHA-256 before choosing a return code.
 * Requests to the main path are sorted by handle into key checks, minutes and images; the second
 * route leads to the same image code with another reply format. Parsing and hashing run before the
 * mutex is taken, and the answer and the records are settled under it. Frames of accepted minutes
 * are stored per code, from where they can be listed, joined or checked for conflicts.
 */
#include "simrecimport.h"

#include "korvanesim.h"
#include "simformparts.h"

#include <QJsonObject>

#include <openssl/evp.h>

namespace {

// The SHA-256 of an upload in lower-case hexadecimal, through OpenSSL: a
// minute of 1080p is a hundred megabytes, and the destination's check must
// not weigh on what a transmission costs.
QString sha256_hex(const QByteArray &bytes)
{
    // Sized for the largest digest OpenSSL has; SHA-256 fills 32 bytes of it, which become 64
    // hexadecimal digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

SimResponse code_answer(const QString &code)
{
    return SimResponse::json(QJsonObject{{QStringLiteral("WZRETURN_CODE"), code}});
}

} // namespace

SimRecImport::SimRecImport()
{
    // Gives the default key answer its first value, which the class declaration leaves empty.
    reset();
}

void SimRecImport::install(KorvaneSim &sim)
{
    sim.addRoute("POST", path(), [this](const SimRequest &request) { return handle(request); });
    sim.addRoute("POST", dataImportPath(), [this](const SimRequest &request) { return handleDataImport(request); });
}

void SimRecImport::reset()
{
    // Accepted codes and pending scripted answers go as well, so a code must be accepted again
    // after a reset.
    QMutexLocker lock(&m_mutex);
    m_keyAnswers.clear();
    m_defaultKeyAnswer = QStringLiteral("ERR_UNKNOWN_TRANSMIT_CODE");
    m_keyRaw.clear();
    m_uploadScript.clear();
    m_uploads.clear();
    m_store.clear();
    m_conflicts.clear();
    m_imageRedirect = false;
    m_imageScript.clear();
    m_images.clear();
    m_keepPayloads = false;
}

void SimRecImport::setKeepPayloads(bool keep)
{
    QMutexLocker lock(&m_mutex);
    m_keepPayloads = keep;
}

void SimRecImport::setImageRedirect(bool redirect)
{
    QMutexLocker lock(&m_mutex);
    m_imageRedirect = redirect;
}

void SimRecImport::scriptImageAnswers(const QStringList &returnCodes)
{
    QMutexLocker lock(&m_mutex);
    // Appends to the answers still waiting; each image that passes the checks uses up one.
    m_imageScript += returnCodes;
}

QList<SimRecImport::Image> SimRecImport::images() const
{
    QMutexLocker lock(&m_mutex);
    return m_images;
}

SimResponse SimRecImport::handleDataImport(const SimRequest &request)
{
    return image(request, true);
}

SimResponse SimRecImport::image(const SimRequest &request, bool data_import)
{
    const QList<SimFormPart> parts = simFormParts(request.header("content-type"), request.body);
    Image received;
    QByteArray payload;
    QString sha;
    // Stays -1 without a "buffersize" part and so cannot equal a payload's size.
    qint64 size = -1;
    for (const SimFormPart &part : parts) {
        if (part.name == QLatin1String("wzframe"))
            payload = part.body;
        else if (part.name == QLatin1String("key"))
            received.code = QString::fromUtf8(part.body);
        else if (part.name == QLatin1String("datetime"))
            received.datetime = QString::fromUtf8(part.body);
        else if (part.name == QLatin1String("sha"))
            sha = QString::fromLatin1(part.body);
        else if (part.name == QLatin1String("buffersize"))
            size = part.body.toLongLong();
    }
    bool readable = false;
    // The payload must be this head, the length, a line with the time stamp, an empty line, the
    // JPEG bytes and one closing byte.
    static const QByteArray head = "--myboundary\nContent-Type: image/jpeg\nContent-Length: ";
    if (payload.startsWith(head)) {
        const qsizetype end = payload.indexOf('\n', head.size());
        const qint64 length = payload.mid(head.size(), end - head.size()).toLongLong();
        const qsizetype stamp_end = payload.indexOf("\n\n", end + 1);
        // "Timestamp: " has 11 characters and starts at end + 1, so its value starts at end + 12.
        // With end = 60 and stamp_end = 85 the value is the 13 characters from 72 to 84.
        if (end > 0 && stamp_end > 0 && payload.mid(end + 1, 11) == "Timestamp: ") {
            received.timestamp = QString::fromUtf8(payload.mid(end + 12, stamp_end - end - 12));
            received.jpeg = payload.mid(stamp_end + 2, length);
            // mid() stops at the end of the payload, so a length that is too large shows up as a
            // size difference. The total must match exactly, and FF D8 is the marker every JPEG
            // starts with.
            readable = received.jpeg.size() == length && payload.size() == stamp_end + 2 + length + 1
                    && received.jpeg.startsWith("\xff\xd8");
        }
    }
    const bool intact = size == payload.size() && sha == sha256_hex(payload);
    QMutexLocker lock(&m_mutex);
    QString answer;
    // The first failing check decides. A scripted answer is taken only by an image with an
    // accepted code and intact content, so refused ones do not use up the script.
    if (!keyAnswer(received.code).contains(QLatin1String("OK")))
        answer = QStringLiteral("ERR_UNKNOWN_TRANSMIT_CODE");
    else if (!intact || !readable)
        answer = QStringLiteral("ERR_FRAME_CORRUPTED");
    else if (!m_imageScript.isEmpty())
        answer = m_imageScript.takeFirst();
    else
        answer = QStringLiteral("OK");
    // Any answer containing "OK" counts as acceptance. A refused image leaves no record, unlike a
    // refused minute.
    if (answer.contains(QLatin1String("OK")))
        m_images.append(received);
    if (!data_import)
        return code_answer(answer);
    // The reason moves to a second field here: "ERR_FRAME_CORRUPTED" becomes wzreturncode "ERROR"
    // with that text in wzerrcode.
    QJsonObject object{{QStringLiteral("wzreturncode"), answer.contains(QLatin1String("OK")) ? answer : QStringLiteral("ERROR")}};
    if (!answer.contains(QLatin1String("OK")))
        object.insert(QStringLiteral("wzerrcode"), answer);
    return SimResponse::json(object);
}

void SimRecImport::setKeyAnswer(const QString &code, const QString &returnCode)
{
    QMutexLocker lock(&m_mutex);
    m_keyAnswers.insert(code, returnCode);
}

void SimRecImport::setDefaultKeyAnswer(const QString &returnCode)
{
    QMutexLocker lock(&m_mutex);
    m_defaultKeyAnswer = returnCode;
}

void SimRecImport::setKeyRawAnswer(const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_keyRaw = body;
}

void SimRecImport::scriptUploadAnswers(const QStringList &returnCodes)
{
    QMutexLocker lock(&m_mutex);
    m_uploadScript += returnCodes;
}

QString SimRecImport::keyAnswer(const QString &code) const
{
    // Takes no lock, so callers must already hold m_mutex; locking it here again would deadlock.
    return m_keyAnswers.value(code, m_defaultKeyAnswer);
}

SimResponse SimRecImport::handle(const SimRequest &request)
{
    if (request.method != "POST")
        return SimResponse::methodNotAllowed();
    if (request.header("content-type").startsWith("multipart/form-data")) {
        // Images and minutes arrive at the same path as multipart forms. The exact bytes of a
        // "format" part with the value JPEG tell them apart before the form is parsed.
        if (request.body.contains("name=\"format\"\r\n\r\nJPEG\r\n")) {
            bool redirect = false;
            {
                // Locked in a block of its own, because image() takes the same mutex later.
                QMutexLocker lock(&m_mutex);
                redirect = m_imageRedirect;
            }
            if (redirect) {
                SimResponse moved;
                // 307 makes the client repeat the same method and body at the new address, so the
                // image arrives there as a POST again.
                moved.status = 307;
                moved.setHeader("Location", dataImportPath().toUtf8());
                return moved;
            }
            return image(request, false);
        }
        return upload(request);
    }
    if (request.value(QStringLiteral("action")) == QLatin1String("checkkey"))
        return checkKey(request);
    return code_answer(QStringLiteral("ERR_BAD_CGI_PARAMS"));
}

SimResponse SimRecImport::checkKey(const SimRequest &request)
{
    QMutexLocker lock(&m_mutex);
    // A raw body goes before every configured answer, whatever the code, and carries no
    // "starttime" note.
    if (!m_keyRaw.isEmpty())
        return SimResponse::text(m_keyRaw);
    SimResponse response = code_answer(keyAnswer(request.value(QStringLiteral("key"))));
    response.notes.insert(QStringLiteral("starttime"), request.value(QStringLiteral("starttime")));
    return response;
}

// Reads frame after frame: a boundary line, header lines, an empty line, the data and a closing
// newline. Frames read before an error stay in the list, so the result must be checked before they
// are used. A payload with only the opening header is valid and has no frames.
bool SimRecImport::parsePayload(const QByteArray &payload, QList<Frame> *frames)
{
    static const QByteArray head = "Content-type: multipart/mixed/wzdata; boundary=\"myboundary\"\n\n";
    if (!payload.startsWith(head))
        return false;
    qsizetype pos = head.size();
    while (pos < payload.size()) {
        // 13 is the length of the boundary line with its newline.
        if (payload.mid(pos, 13) != "--myboundary\n")
            return false;
        pos += 13;
        Frame frame;
        // Marks a missing Content-Length, which refuses the frame below.
        qint64 length = -1;
        // Header lines up to the empty line.
        for (;;) {
            const qsizetype end = payload.indexOf('\n', pos);
            if (end < 0)
                return false;
            const QByteArray line = payload.mid(pos, end - pos);
            pos = end + 1;
            if (line.isEmpty())
                break;
            // The value starts two characters after the colon: in "Content-Length: 5" the colon is
            // at 14 and the value at 16.
            const qsizetype colon = line.indexOf(": ");
            if (colon < 0)
                return false;
            const QByteArray name = line.left(colon);
            const QString value = QString::fromLatin1(line.mid(colon + 2));
            // Names must match exactly, including case; any other header refuses the whole
            // payload.
            if (name == "Streamid")
                frame.streamid = value;
            else if (name == "Content-Type")
                frame.contentType = value;
            else if (name == "Framesize")
                frame.framesize = value;
            else if (name == "Keyframe")
                frame.keyframe = value;
            else if (name == "Content-Length")
                length = value.toLongLong();
            else if (name == "Timestamp")
                frame.timestamp = value;
            else
                return false;
        }
        // The data needs one more byte for its newline: with pos = 100 and length = 5 the newline
        // is at 105 and the payload must have at least 106 bytes. The size is tested first, since
        // at() must not be given an index past the end.
        if (length < 0 || pos + length + 1 > payload.size() || payload.at(pos + length) != '\n')
            return false;
        frame.data = payload.mid(pos, length);
        pos += length + 1;
        frames->append(frame);
    }
    return true;
}

SimResponse SimRecImport::upload(const SimRequest &request)
{
    const QList<SimFormPart> parts = simFormParts(request.header("content-type"), request.body);
    Upload record;
    QByteArray payload;
    // Tells a missing payload part, a parameter error, from one that is present but empty.
    bool has_payload = false;
    for (const SimFormPart &part : parts) {
        if (part.name == QLatin1String("wzframe")) {
            payload = part.body;
            has_payload = true;
        } else if (part.name == QLatin1String("key")) {
            record.code = QString::fromUtf8(part.body);
        } else if (part.name == QLatin1String("datetime")) {
            record.datetime = QString::fromUtf8(part.body);
        } else if (part.name == QLatin1String("buffertime")) {
            record.buffertime = QString::fromUtf8(part.body);
        } else if (part.name == QLatin1String("buffersize")) {
            bool ok = false;
            record.buffersize = part.body.toLongLong(&ok);
            // An unreadable number must not pass as size 0, which would match an empty payload.
            if (!ok)
                record.buffersize = -1;
        } else if (part.name == QLatin1String("sha")) {
            record.sha = QString::fromLatin1(part.body);
        }
    }
    // Hashing and parsing a large minute happen before the lock, so other calls do not wait for
    // them.
    record.sizeValid = has_payload && record.buffersize == payload.size();
    record.shaValid = has_payload && record.sha == sha256_hex(payload);
    QList<Frame> received;
    const bool readable = has_payload && parsePayload(payload, &received);
    // Also counts frames read before an error, so a refused upload can show more than 0.
    record.frames = int(received.size());

    QMutexLocker lock(&m_mutex);
    QString answer;
    // Checks run from parameters to code to content, and the first failure names the answer. Only
    // an upload that passes them all takes the next scripted answer.
    if (!has_payload || record.code.isEmpty() || record.datetime.isEmpty())
        answer = QStringLiteral("ERR_BAD_CGI_PARAMS");
    else if (!keyAnswer(record.code).contains(QLatin1String("OK")))
        answer = QStringLiteral("ERR_UNKNOWN_TRANSMIT_CODE");
    else if (!record.sizeValid || !record.shaValid || !readable)
        answer = QStringLiteral("ERR_FRAME_CORRUPTED");
    else if (!m_uploadScript.isEmpty())
        answer = m_uploadScript.takeFirst();
    else
        answer = QStringLiteral("OK");
    // A minute refused by the script is recorded but leaves the stored frames as they were.
    if (answer.contains(QLatin1String("OK"))) {
        QMap<QString, Frame> &store = m_store[record.code];
        for (const Frame &frame : received) {
            // The stream id keeps frames of different streams with the same time stamp apart. The
            // map sorts by this text, so time stamps of equal width come out in time order.
            const QString key = frame.timestamp + QLatin1Char('|') + frame.streamid;
            // The first copy of a frame stays. Sending 60 stored frames again unchanged adds
            // nothing; if one of them differs in a single byte, the conflict count rises by 1.
            const auto it = store.constFind(key);
            if (it == store.constEnd())
                store.insert(key, frame);
            else if (!(it.value() == frame))
                ++m_conflicts[record.code];
        }
    }
    record.answer = answer;
    if (m_keepPayloads)
        record.payload = payload;
    // Refused uploads are recorded too, with their answer and the results of the checks.
    m_uploads.append(record);
    return code_answer(answer);
}

QList<SimRecImport::Upload> SimRecImport::uploads() const
{
    QMutexLocker lock(&m_mutex);
    return m_uploads;
}

QList<SimRecImport::Frame> SimRecImport::frames(const QString &code) const
{
    QMutexLocker lock(&m_mutex);
    // QMap returns its values in ascending key order; an unknown code gives an empty list.
    return m_store.value(code).values();
}

QByteArray SimRecImport::reassembled(const QString &code) const
{
    QByteArray out;
    // The lock is taken inside frames(), which returns a copy, so this method must not hold it
    // itself.
    for (const Frame &frame : frames(code))
        out += frame.data;
    return out;
}

int SimRecImport::conflicts(const QString &code) const
{
    QMutexLocker lock(&m_mutex);
    // Gives 0 for a code without conflicts and for an unknown one.
    return m_conflicts.value(code);
}
