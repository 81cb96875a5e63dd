/*
 * Serves a set of named in-memory files and lists them through an API operation. Both handlers and
 * the public methods share one State; the handlers hold their own shared_ptr to it, so they stay
 * valid after the SimDownloads object is gone. serve() takes what it needs under the mutex and
 * sends after releasing it, while the listing is built entirely under the mutex. A file added or
 * removed therefore shows in the next request.
 */
#include "simdownloads.h"

#include "korvanesim.h"
#include "simsendbody.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QUrlQuery>

// Its fields are read and written under the mutex, since handlers and setters may run on different
// threads.
struct SimDownloads::State
{
    mutable QMutex mutex;
    QMap<QString, QByteArray> files;
    QString uriQuery;
    qint64 holdAfter = -1; // every file answer stops after this many bytes, when >= 0
};

namespace {
using State = SimDownloads::State;

// "json" and "errorline" answer with status 200, so there the failure shows only in the body. An
// unknown kind falls through to the 404, which is also how "404" itself is handled.
SimResponse error_answer(const QString &kind)
{
    if (kind == QLatin1String("html500"))
        return SimResponse::text("<html><head><title>500 Internal Server Error</title></head>\n<body>x</body></html>",
                                 500, "text/html");
    if (kind == QLatin1String("html"))
        return SimResponse::text("<html><body>busy</body></html>\n", 503, "text/html");
    if (kind == QLatin1String("json"))
        return SimResponse::text("{\"WZRETURN_CODE\":\"WZ_ERR_FILE_NOT_FOUND\"}", 200, "text/json");
    if (kind == QLatin1String("text"))
        return SimResponse::text("refused\n", 403, "text/plain");
    if (kind == QLatin1String("errorline"))
        return SimResponse::text("Error: no such recording\n", 200, "application/octet-stream");
    return SimResponse::text("not found", 404, "application/octet-stream");
}

void serve(const std::shared_ptr<State> &state, const SimRequest &request, SimResponder *responder)
{
    QMap<QString, QString> query = request.queryItems();
    const QString name = request.path.mid(QStringLiteral("/wzdownload/").size());
    QByteArray content;
    bool found = false;
    {
        // The lock ends with this block, before hashing and sending. The local content keeps its
        // bytes even if the file is removed or replaced meanwhile.
        QMutexLocker lock(&state->mutex);
        found = state->files.contains(name);
        content = state->files.value(name);
        // Replaces a "stall" item the address may already have, so the hold wins. A hold of 0
        // counts too.
        if (state->holdAfter >= 0)
            query.insert(QStringLiteral("stall"), QString::number(state->holdAfter));
    }
    if (query.contains(QStringLiteral("error")) || !found) {
        // An unknown name gets the 404 whatever "error" asks for.
        responder->respond(error_answer(found ? query.value(QStringLiteral("error")) : QStringLiteral("404")));
        return;
    }
    SimHeaders headers;
    const QString type = query.value(QStringLiteral("type"), QStringLiteral("application/octet-stream"));
    if (type != QLatin1String("none"))
        headers.append({"Content-Type", type.toUtf8()});
    const QString digest = query.value(QStringLiteral("digest"));
    // A non-empty "digest" is enough to get the header; a value not matched below, such as "1",
    // gives the plain lower-case SHA-256.
    if (!digest.isEmpty() || query.value(QStringLiteral("file_hash")) == QLatin1String("1")
        || !request.header("Want-Content-Digest").isEmpty()) {
        const QByteArray hex = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        if (digest == QLatin1String("upper"))
            headers.append({"Content-Digest", "sha-256=" + hex.toUpper()});
        else if (digest == QLatin1String("colons"))
            headers.append({"Content-Digest", "sha-256=:" + hex + ":"});
        else if (digest == QLatin1String("sha512"))
            headers.append({"Content-Digest", "sha-512=" + QCryptographicHash::hash(content, QCryptographicHash::Sha512).toHex()});
        else
            headers.append({"Content-Digest", "sha-256=" + hex});
    }
    const bool noLength = query.value(QStringLiteral("length")) == QLatin1String("none");
    // The length is that of the whole file even when the query cuts the body short, so a client
    // can tell that bytes are missing.
    if (!noLength)
        headers.append({"Content-Length", QByteArray::number(content.size())});
    responder->sendHead(query.value(QStringLiteral("status"), QStringLiteral("200")).toInt(), headers);

    simSendBody(responder, content, query);
}

QJsonObject file_object(const QString &name, const QByteArray &content, const QString &uriQuery)
{
    QJsonObject file;
    file.insert(QStringLiteral("file_id"), QStringLiteral("/data/recordings/") + name);
    // Size in KiB, rounded up: 70000 bytes give 71023 / 1024 = 69.
    file.insert(QStringLiteral("file_size"), QString::number((content.size() + 1023) / 1024));
    // The address already has a "?", so uriQuery must come without a leading "?" or "&":
    // "rate=200000" ends it as "?digest=1&rate=200000".
    QString uri = QStringLiteral("/wzdownload/") + name + QStringLiteral("?digest=1");
    if (!uriQuery.isEmpty())
        uri += QLatin1Char('&') + uriQuery;
    file.insert(QStringLiteral("download_uri"), uri);
    file.insert(QStringLiteral("sha256"),
                QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    return file;
}

// Fills the bytes from a xorshift generator, so the same seed and size give the same content on
// every run. The starting state must not be zero, because xorshift would then yield only zeros.
QByteArray recording(int seed, int size)
{
    QByteArray bytes(size, '\0');
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}
}

SimDownloads::SimDownloads(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    const QByteArray first = recording(1, 70000);
    const QByteArray second = recording(2, 33000);
    addFile(QStringLiteral("1_20240305_143012.wzvideo"), first);
    addFile(QStringLiteral("1_20240305_143512.wzvideo"), second);
    addFile(defaultArchiveName(), tar({{QStringLiteral("1_20240305_143012.wzvideo"), first},
                                       {QStringLiteral("1_20240305_143512.wzvideo"), second}}));

    // The lambdas capture this copy rather than the object, which ties the lifetime of State to
    // the routes.
    const std::shared_ptr<State> state = m_state;
    sim.addStreamRoute("GET", QStringLiteral("/wzdownload/*"),
                       [state](const SimRequest &request, SimResponder *responder) { serve(state, request, responder); });
    sim.addApiOperation(QStringLiteral("/cgi-bin/wzapictrl"), QStringLiteral("wzdownload"),
                        [state](const SimRequest &request) {
                            const bool archive = request.value(QStringLiteral("data_type")) == QLatin1String("wzarchive");
                            QMutexLocker lock(&state->mutex);
                            QJsonArray files;
                            QJsonArray tars;
                            qint64 total = 0;
                            for (auto it = state->files.constBegin(); it != state->files.constEnd(); ++it) {
                                const QJsonObject object = file_object(it.key(), it.value(), state->uriQuery);
                                // Archives are left out of the count and the total even when they
                                // are listed.
                                if (it.key().endsWith(QLatin1String(".wztar"))) {
                                    if (archive)
                                        tars.append(object);
                                } else {
                                    files.append(object);
                                    // Adds the rounded sizes so that the total equals the sum of
                                    // the "file_size" values: 69 + 33 = 102 for the two initial
                                    // recordings, where rounding their 103000 bytes at once would
                                    // give 101.
                                    total += (it.value().size() + 1023) / 1024;
                                }
                            }
                            QJsonObject reply;
                            reply.insert(QStringLiteral("wzdownload_nbfiles"), QString::number(files.size()));
                            reply.insert(QStringLiteral("wzdownload_datasize"), QString::number(total));
                            reply.insert(QStringLiteral("wzdownload_files"), files);
                            if (archive)
                                reply.insert(QStringLiteral("wzdownload_tar_files"), tars);
                            return SimResponse::json(reply);
                        });
}

void SimDownloads::addFile(const QString &name, const QByteArray &content)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->files.insert(name, content);
}

void SimDownloads::removeFile(const QString &name)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->files.remove(name);
}

QByteArray SimDownloads::file(const QString &name) const
{
    QMutexLocker lock(&m_state->mutex);
    // An unknown name gives an empty array, the same as an empty file.
    return m_state->files.value(name);
}

QStringList SimDownloads::names() const
{
    QMutexLocker lock(&m_state->mutex);
    // The names come in ascending order, as the map is sorted by key.
    return m_state->files.keys();
}

void SimDownloads::setUriQuery(const QString &query)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->uriQuery = query;
}

void SimDownloads::setHoldAfter(qint64 bytes)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->holdAfter = bytes;
}

// Writes for each entry a 512-byte header, the data and zero padding up to the next 512-byte
// boundary, in the order given.
QByteArray SimDownloads::tar(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray out;
    for (const auto &entry : entries) {
        QByteArray header(512, '\0');
        // The name field has 100 bytes; stopping at 99 leaves a terminating zero.
        const QByteArray name = entry.first.toUtf8().left(99);
        header.replace(0, name.size(), name);
        // Writes width - 1 octal digits and leaves the zero byte after them: 70000 in a width of
        // 12 becomes "00000210560". A value needing more digits would run into the next field, so
        // a size must stay below 8 GiB.
        const auto octal = [&header](int at, int width, qint64 value) {
            const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
            header.replace(at, digits.size(), digits);
        };
        octal(100, 8, 0644);
        octal(108, 8, 0);
        octal(116, 8, 0);
        octal(124, 12, entry.second.size());
        // A fixed modification time makes the archive depend on its entries alone.
        octal(136, 12, 1709649000);
        header[156] = '0';
        // The explicit length keeps the zero byte that belongs to the magic.
        header.replace(257, 6, QByteArray("ustar\0", 6));
        header.replace(263, 2, "00");
        // The checksum is defined over the header with its own field filled with spaces, so this
        // comes after the other fields are set and before the sum.
        header.replace(148, 8, "        ");
        unsigned sum = 0;
        // char may be signed; without the uchar cast, non-ASCII name bytes would lower the sum.
        for (char c : header)
            sum += unsigned(uchar(c));
        // Six digits always suffice: 512 * 255 = 130560 is 377000 in octal. A zero byte and a
        // space complete the field.
        const QByteArray check = QByteArray::number(sum, 8).rightJustified(6, '0');
        header.replace(148, 6, check);
        header[154] = '\0';
        header[155] = ' ';
        out += header;
        out += entry.second;
        // The outer modulo turns a full 512 into no padding when the size is already a multiple;
        // 70000 bytes leave 368 over and get 144.
        out += QByteArray((512 - entry.second.size() % 512) % 512, '\0');
    }
    // Two zero blocks mark the end of the archive, and are written for an empty list as well.
    out += QByteArray(1024, '\0');
    return out;
}
