#pragma once

#include <QObject>
#include <QSet>
#include <QString>

struct ScanProbe;

// Probes every host of an IPv4 range on port 443 over TLS with the server-check
// request and reports the hosts whose first answer line carries " 200". The
// probe carries no credential and its answer is trusted for nothing but a list.
class Scan : public QObject
{
    Q_OBJECT
public:
    enum RangeMode { Exact = 0, TooLarge = 1, HostMask = 2, UndeterminedMask = 3 };
    Q_ENUM(RangeMode)

    static constexpr int kWindow = 24;        // probes in flight at most
    static constexpr int kMaxReplyBytes = 4096; // bytes read of an answer at most

    Scan(const QString &address, int prefix, bool routed, QObject *parent = nullptr);
    ~Scan() override;

    void stop();

    quint32 last_address() const { return m_last; }
    quint64 next_address() const { return m_next; }
    int total() const { return m_total; }
    RangeMode mode() const { return m_mode; }
    bool is_running() const { return m_running; }
    bool is_routed() const { return m_routed; }
    int connect_timeout() const { return m_connect_timeout; }
    int reply_timeout() const { return m_reply_timeout; }
    int probes_in_flight() const { return int(m_probes.size()); }

    // Seams for tests: shorter timers (before the event loop runs the first fill),
    // and a guard that lets no probe leave 127.0.0.0/8.
    void set_timeouts(int connectMs, int replyMs);
    static void set_loopback_only(bool only);

signals:
    void emit_ip(QString ip, QString port);
    void progress(int current, int total, QString ip);
    void scanRange(int hostCount, Scan::RangeMode mode);
    void finish();

private:
    void compute_range(const QString &address, int prefix);
    void schedule_fill();
    void fill_window();
    void probe_host(quint32 address);
    void send_check_request(ScanProbe *probe);
    bool read_reply(ScanProbe *probe);
    void finish_probe(ScanProbe *probe);
    void release_probe(ScanProbe *probe);
    void emit_finish_once();

    quint32 m_last = 0;
    quint64 m_next = 1;
    int m_done = 0;
    int m_total = 0;
    bool m_routed = false;
    int m_connect_timeout = 400;
    int m_reply_timeout = 3000;
    RangeMode m_mode = Exact;
    bool m_running = true;
    bool m_cancelled = false;
    QSet<ScanProbe *> m_probes;
};
