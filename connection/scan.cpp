#include "scan.h"

#include "logger.h"
#include "scanprobe.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <utility>

namespace {
bool g_loopback_only = false;

const char kPort[] = "443";

QString dotted(quint32 address)
{
    return QHostAddress(address).toString();
}
} // namespace

Scan::Scan(const QString &address, int prefix, bool routed, QObject *parent)
    : QObject(parent)
    , m_routed(routed)
    , m_connect_timeout(routed ? 1500 : 400)
    , m_reply_timeout(routed ? 8000 : 3000)
{
    compute_range(address, prefix);
}

Scan::~Scan()
{
    // Sockets and timers go with the scan as its children.
    qDeleteAll(m_probes);
}

void Scan::set_timeouts(int connectMs, int replyMs)
{
    m_connect_timeout = connectMs;
    m_reply_timeout = replyMs;
}

void Scan::set_loopback_only(bool only)
{
    g_loopback_only = only;
}

void Scan::compute_range(const QString &address, int prefix)
{
    QHostAddress parsed;
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol) {
        QMetaObject::invokeMethod(this, &Scan::emit_finish_once, Qt::QueuedConnection);
        return;
    }
    const quint32 a = parsed.toIPv4Address();
    const quint32 p = quint32(prefix);
    const quint32 low24 = a & 0xFFFFFF00u;

    quint64 first = 0;
    quint64 last = 0;
    quint64 count = 0;
    RangeMode mode = Exact;
    int shownPrefix = prefix;

    if (p >= 32) {
        mode = p == 32 ? HostMask : UndeterminedMask;
        first = low24 + 1;
        last = (a | 0xFFu) - 1;
        count = 254;
        shownPrefix = 24;
    } else if (p == 0) {
        first = 1;
        last = 0xFFFFFFFEu;
        count = 0xFFFFFFFEu;
    } else {
        const quint32 mask = 0xFFFFFFFFu << (32 - p);
        const quint32 network = a & mask;
        const quint32 broadcast = a | ~mask;
        if (p == 31) {
            first = network;
            last = broadcast;
            count = 2;
        } else {
            first = quint64(network) + 1;
            last = quint64(broadcast) - 1;
            count = quint64(broadcast) - network - 1;
        }
    }

    const quint64 limit = m_routed ? 254 : 1024;
    if (count > limit) {
        mode = TooLarge;
        first = low24 + 1;
        last = low24 + 254;
        count = 254;
    }

    m_last = quint32(last);
    m_next = first;
    m_total = int(count);
    m_mode = mode;

    QString line = QStringLiteral("Scanner :: parsed + ") + dotted(quint32(first)) + QStringLiteral(" -> ")
                   + dotted(m_last) + QStringLiteral(" (/") + QString::number(shownPrefix);
    line += mode == Exact ? QStringLiteral(")") : QStringLiteral(", plage ajustée)");
    logLine(line);

    QMetaObject::invokeMethod(
        this, [this] { emit scanRange(m_total, m_mode); }, Qt::QueuedConnection);
    schedule_fill();
}

void Scan::schedule_fill()
{
    QMetaObject::invokeMethod(this, &Scan::fill_window, Qt::QueuedConnection);
}

void Scan::fill_window()
{
    if (m_cancelled)
        return;
    int free = kWindow - int(m_probes.size());
    while (free > 0 && m_next <= m_last) {
        probe_host(quint32(m_next));
        ++m_next;
        --free;
    }
    if (m_next > m_last && m_probes.isEmpty())
        emit_finish_once();
}

void Scan::probe_host(quint32 address)
{
    auto *probe = new ScanProbe;
    probe->address = dotted(address);

    probe->timer = new QTimer(this);
    probe->timer->setSingleShot(true);
    connect(probe->timer, &QTimer::timeout, this, [this, probe] { finish_probe(probe); });
    m_probes.insert(probe);

    // Test guard: an address off loopback ends at once, without a socket.
    if (g_loopback_only && (address >> 24) != 127) {
        logLine(QStringLiteral("[WARN] Scanner :: hors boucle locale, ignoré ") + probe->address);
        probe->timer->start(0);
        return;
    }

    auto *socket = new QSslSocket(this);
    probe->socket = socket;
    // The answer is read up to its first line; nothing more is buffered.
    socket->setReadBufferSize(kMaxReplyBytes);
    connect(socket, &QSslSocket::encrypted, this, [this, probe] { send_check_request(probe); });
    connect(socket, &QSslSocket::readyRead, this, [this, probe] {
        if (read_reply(probe))
            finish_probe(probe);
    });
    connect(socket, &QSslSocket::readChannelFinished, this, [this, probe] {
        read_reply(probe);
        finish_probe(probe);
    });
    connect(socket, &QSslSocket::sslErrors, this,
            [socket](const QList<QSslError> &errors) { socket->ignoreSslErrors(errors); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, probe] {
        read_reply(probe);
        finish_probe(probe);
    });

    // Only looking for a listener: no verification, and no certificate or key of ours.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    QSslConfiguration config = socket->sslConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::SecureProtocols);
    config.setLocalCertificateChain({});
    config.setPrivateKey(QSslKey());
    socket->setSslConfiguration(config);
    socket->ignoreSslErrors();

    probe->timer->start(m_connect_timeout);
    socket->connectToHostEncrypted(probe->address, 443, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void Scan::send_check_request(ScanProbe *probe)
{
    if (!m_probes.contains(probe) || !probe->socket)
        return;
    probe->timer->start(m_reply_timeout);
    static const QByteArray body = QByteArrayLiteral("wzctrl=apicheck");
    QByteArray request = QByteArrayLiteral("POST /bin/wzservercheck.php HTTP/1.0\r\n");
    request += "Host: " + probe->address.toUtf8() + "\r\n";
    request += "Content-Type: application/x-www-form-urlencoded\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n";
    request += body;
    probe->socket->write(request);
    if (probe->socket->state() == QAbstractSocket::ConnectedState)
        probe->socket->flush();
}

// Reads what is needed of the answer; true once it is decided (its first line
// is complete, or the byte limit is reached without one).
bool Scan::read_reply(ScanProbe *probe)
{
    if (!m_probes.contains(probe) || !probe->socket)
        return false;
    const qint64 room = kMaxReplyBytes - probe->buffer.size();
    if (room > 0)
        probe->buffer += probe->socket->read(room);

    const qsizetype eol = probe->buffer.indexOf("\r\n");
    const QByteArray firstLine = eol < 0 ? QByteArray() : probe->buffer.left(eol);
    const bool hit = !probe->found && firstLine.contains(" 200");
    const bool decided = hit || probe->found || eol >= 0 || probe->buffer.size() >= kMaxReplyBytes;
    if (hit) {
        probe->found = true;
        // The receiver may stop the scan, which frees the probe: nothing of it is read after.
        const QString address = probe->address;
        logLine(QStringLiteral("Connect ssl:: emit isConnected ") + address);
        emit emit_ip(address, QString::fromLatin1(kPort));
    }
    return decided;
}

void Scan::release_probe(ScanProbe *probe)
{
    probe->timer->stop();
    probe->timer->disconnect(this);
    probe->timer->deleteLater();
    if (probe->socket) {
        probe->socket->disconnect(this);
        probe->socket->abort();
        probe->socket->deleteLater();
    }
    delete probe;
}

void Scan::finish_probe(ScanProbe *probe)
{
    if (!m_probes.remove(probe))
        return;
    const QString address = probe->address;
    release_probe(probe);
    ++m_done;
    emit progress(m_done, m_total, address);
    schedule_fill();
}

void Scan::stop()
{
    m_cancelled = true;
    const QSet<ScanProbe *> probes = std::exchange(m_probes, {});
    for (ScanProbe *probe : probes)
        release_probe(probe);
    emit_finish_once();
}

void Scan::emit_finish_once()
{
    if (!m_running)
        return;
    m_running = false;
    emit finish();
}
