#include "paintgate.h"
#include "showntimes.h"
#include "streamanswer.h"

#include <QtTest>

// The parts of a live stream's threads that hold state of their own, without
// a thread or a network: the paint handshake, the time texts of the pictures
// shown (where a playback resumes) and the verdict on a transfer's answer.
class TestStreamParts : public QObject
{
    Q_OBJECT
private slots:
    void paint_gate();
    void shown_times_data();
    void shown_times();
    void answer_verdict_data();
    void answer_verdict();
};

// Direct mode: the reader skips 30 pictures while the view has not painted,
// then the next one is wanted again; the pass gives way after 30 refusals.
// Paced mode: a paint report never takes the in-flight count below 0.
void TestStreamParts::paint_gate()
{
    PaintGate gate;
    QVERIFY(gate.direct_frame_wanted());
    gate.set_open(false);
    for (int i = 0; i < 30; ++i) {
        QVERIFY2(!gate.direct_frame_wanted(), qPrintable(QString::number(i)));
        gate.note_direct_skip();
    }
    QVERIFY(gate.direct_frame_wanted());

    PaintGate pass;
    pass.set_open(false);
    for (int i = 0; i < 30; ++i)
        QVERIFY2(!pass.pass_direct(), qPrintable(QString::number(i)));
    QVERIFY(pass.pass_direct());
    pass.set_open(false);
    QVERIFY(!pass.pass_direct());  // the count starts again after a pass

    PaintGate paced;
    QCOMPARE(paced.last_emit(), -1);
    paced.sent(1000);
    paced.sent(1040);
    QCOMPARE(paced.in_flight(), 2);
    QCOMPARE(paced.last_emit(), 1040);
    paced.set_open(false);
    paced.painted();
    QVERIFY(paced.direct_frame_wanted());
    paced.painted();
    paced.painted();
    QCOMPARE(paced.in_flight(), 0);
    paced.sent(1080);
    QCOMPARE(paced.in_flight(), 1);
}

void TestStreamParts::shown_times_data()
{
    // Each note: "text/frame id" with a trailing "*" for a key frame, taken
    // by note_if_new; the texts noted and where a playback resumes.
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("taken");    // 1: noted, 0: left as a duplicate
    QTest::addColumn<QString>("resume");
    QTest::addColumn<bool>("keyframe");
    QTest::newRow("nothing shown") << QStringList() << "" << "" << false;
    QTest::newRow("same text, same frame") << QStringList{"a/1*", "a/1*"} << "10" << "a" << true;
    QTest::newRow("same text, next frame (no time stamps)") << QStringList{"a/1", "a/2", "a/2"} << "110" << "a"
                                                            << false;
    QTest::newRow("key frame, then others") << QStringList{"a/1*", "b/2", "c/3"} << "111" << "a" << true;
    QTest::newRow("no key frame") << QStringList{"a/1", "b/2"} << "11" << "b" << false;
    QTest::newRow("duplicate key frame not noted") << QStringList{"a/1*", "b/2", "b/2*"} << "110" << "a" << true;
}

void TestStreamParts::shown_times()
{
    QFETCH(QStringList, notes);
    QFETCH(QString, taken);
    QFETCH(QString, resume);
    QFETCH(bool, keyframe);
    ShownTimes times;
    QString got;
    for (QString note : notes) {
        const bool key = note.endsWith(QLatin1Char('*'));
        note.remove(QLatin1Char('*'));
        got += times.note_if_new(note.section(QLatin1Char('/'), 0, 0), note.section(QLatin1Char('/'), 1).toInt(), key)
                   ? QLatin1Char('1')
                   : QLatin1Char('0');
    }
    QCOMPARE(got, taken);
    bool is_key = !keyframe;
    QCOMPARE(times.resume_point(&is_key), resume);
    QCOMPARE(is_key, keyframe);
    QCOMPARE(times.get_last_keyframe_time_text(), keyframe ? resume : QString());
}

void TestStreamParts::answer_verdict_data()
{
    // Header blocks handed over one after the other, and the verdict after each.
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QString>("verdicts");
    QTest::newRow("stream") << QList<QByteArray>{"HTTP/1.1 200 OK\r\n",
                                                 "Content-Type: multipart/x-mixed-replace\r\n"}
                            << "00";
    QTest::newRow("text type after the status") << QList<QByteArray>{"HTTP/1.1 200 OK\r\n",
                                                                     "Content-Type: text/html\r\n"}
                                                << "01";
    QTest::newRow("error status") << QList<QByteArray>{"HTTP/1.1 404 Not Found\r\n"} << "1";
    QTest::newRow("interim answer, then an error")
        << QList<QByteArray>{"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 503 Service Unavailable\r\n"} << "01";
    QTest::newRow("empty block") << QList<QByteArray>{""} << "0";
}

void TestStreamParts::answer_verdict()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QString, verdicts);
    StreamAnswer answer;
    QVERIFY(!answer.error_page());
    QString got;
    for (const QByteArray &block : blocks) {
        answer.append(block.constData(), size_t(block.size()));
        got += answer.error_page() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(answer.was_error_page(), got.endsWith(QLatin1Char('1')));
    }
    QCOMPARE(got, verdicts);
    // A new transfer starts with no verdict.
    answer.clear();
    QVERIFY(!answer.was_error_page());
    QVERIFY(!answer.error_page());
}

QTEST_APPLESS_MAIN(TestStreamParts)
#include "tst_streamparts.moc"
