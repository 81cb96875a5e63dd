#include "displaysink.h"
#include "frame.h"
#include "korvanesim.h"
#include "new_display_thread.h"
#include "simvideostream.h"
#include "wzstreamparser.h"

#include <QDateTime>
#include <QPointer>
#include <QtTest>

#include <atomic>

// A paced view whose clock runs far ahead of its stream (a view fallen behind):
// the reader still decodes every frame but converts none of those the pacing
// drops as too late, and converts again once the view is back on time.
class TestPacingBehind : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void late_frames_not_converted();
    void nonref_left_out_while_behind_data();
    void nonref_left_out_while_behind();

private:
    void start_view(const QString &name, const QString &query, new_display_thread *&display, DisplaySink *&sink);

    std::unique_ptr<KorvaneSim> m_sim;
};

namespace {
// The views' clock: the wall clock plus an offset the tests move.
std::atomic<qint64> offset{0};
} // namespace

// A paced 300 ms view of the recorder's 25 fps H.264 stream, shown at 160x90.
void TestPacingBehind::start_view(const QString &name, const QString &query, new_display_thread *&display,
                                  DisplaySink *&sink)
{
    display = new new_display_thread;
    sink = new DisplaySink(display, [] { return QDateTime::currentMSecsSinceEpoch(); });
    display->set_view_name(name);
    display->set_buffer(300);
    display->set_watchdogs(1 << 30, 1 << 30);
    display->set_clock([] { return QDateTime::currentMSecsSinceEpoch() + offset.load(); },
                       [](int ms) { QThread::msleep(ulong(qMax(0, ms))); });
    display->init_stream_parser(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                              QString::number(m_sim->httpPort()),
                                              QStringLiteral("/wzstream?codec=h264&fps=25") + query),
                                QString(), false, QString(), QString(), false, QString());
    display->set_display_size(160, 90, true, 0);
    display->start(QThread::InheritPriority);
}

void TestPacingBehind::initTestCase()
{
    KorvaneSim::Options options;
    options.ownThread = true;
    m_sim = std::make_unique<KorvaneSim>(options);
    SimVideoStream::install(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    QVERIFY(!SimVideoStream::packets("h264", 320, 180, 50, 25).isEmpty());
}

void TestPacingBehind::late_frames_not_converted()
{
    offset = 0;
    new_display_thread *display = nullptr;
    DisplaySink *sink = nullptr;
    start_view(QStringLiteral("12"), QString(), display, sink);
    QPointer<WZStreamParser> parser = display->parser();
    QTRY_VERIFY_WITH_TIMEOUT(sink->pictures() >= 5, 10000);

    // One minute behind: every frame from now on is too late.
    offset = 60000;
    const int converted = parser->counters().get_converted();
    const int decoded = parser->counters().get_decoded();
    QTRY_VERIFY_WITH_TIMEOUT(parser->counters().get_decoded() >= decoded + 15, 10000);
    const int shown = sink->pictures();
    QTRY_VERIFY_WITH_TIMEOUT(parser->counters().get_decoded() >= decoded + 30, 10000);
    // Only a frame judged on time before the clock moved may still be converted.
    QVERIFY2(parser->counters().get_converted() <= converted + 1, qPrintable(QString::number(parser->counters().get_converted() - converted)));
    QVERIFY(parser->counters().get_late_skips() >= 29);
    QCOMPARE(sink->pictures(), shown);
    QTRY_VERIFY(display->pace_counts().late >= parser->counters().get_late_skips() - display->queue().get_max_list_size());

    // Back on time: converted and shown again.
    offset = 0;
    QTRY_VERIFY_WITH_TIMEOUT(sink->pictures() >= shown + 10, 10000);
    QVERIFY(parser->counters().get_converted() >= converted + 10);

    delete display;
    QCoreApplication::sendPostedEvents();
    delete sink;
    QTRY_COMPARE(Frame::live_count(), 0);
}

void TestPacingBehind::nonref_left_out_while_behind_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("some_left_out");
    QTest::newRow("every frame a reference") << "" << false;
    QTest::newRow("B-frames") << "&bframes=2" << true;
}

// Behind its clock, the view's decoder leaves out the frames no other frame
// refers to (and only those: see the decoder's own test); back on time it
// decodes every frame again.
void TestPacingBehind::nonref_left_out_while_behind()
{
    QFETCH(QString, query);
    QFETCH(bool, some_left_out);
    offset = 0;
    new_display_thread *display = nullptr;
    DisplaySink *sink = nullptr;
    start_view(QStringLiteral("13"), query, display, sink);
    QPointer<WZStreamParser> parser = display->parser();
    QTRY_VERIFY_WITH_TIMEOUT(sink->pictures() >= 5, 10000);
    QCOMPARE(parser->counters().get_nonref_skips(), 0);

    offset = 60000;
    const int unconverted = parser->counters().get_late_skips();
    QTRY_VERIFY_WITH_TIMEOUT(parser->counters().get_late_skips() >= unconverted + 20, 10000);
    QCOMPARE(parser->counters().get_nonref_skips() > 0, some_left_out);

    offset = 0;
    const int shown = sink->pictures();
    QTRY_VERIFY_WITH_TIMEOUT(sink->pictures() >= shown + 10, 10000);
    const int left_out = parser->counters().get_nonref_skips();
    QTRY_VERIFY_WITH_TIMEOUT(sink->pictures() >= shown + 35, 10000);
    QCOMPARE(parser->counters().get_nonref_skips(), left_out);

    delete display;
    QCoreApplication::sendPostedEvents();
    delete sink;
    QTRY_COMPARE(Frame::live_count(), 0);
}

QTEST_GUILESS_MAIN(TestPacingBehind)
#include "tst_pacingbehind.moc"
