/*
 * Runs WZStreamRemux::remux on streams made with ffmpeg and checks the outcome code, the files
 * left behind and the packet times that ffprobe reads back. initTestCase builds the sources once
 * in a temporary directory that the tests share, and init lays a fresh tmp.raw there before each
 * test function and data row. The input and final name go in as variables that tests read again
 * after the call, because remux rewrites them. CutReply stands in for a web server whose reply
 * ends too early.
 */
#include "../support/logcapture.h"
#include "mediafixtures.h"
#include "wzstreamremux.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace fixtures;

namespace {

// One HTTP reply on 127.0.0.1 that announces the whole body and closes after part of it.
class CutReply
{
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns. If any setup step fails, port stays 0 and no thread is started.
    CutReply(const QByteArray &body, int sent)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The zeroed address asks for port 0, so the system picks a free one; getsockname then
        // overwrites the address with the port really chosen.
        if (bind(listener, reinterpret_cast<sockaddr *>(&a), len) != 0 || listen(listener, 1) != 0
            || getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        // The body is captured by copy, since the thread may outlive the reference passed to the
        // constructor.
        worker = std::thread([this, body, sent] {
            const int c = accept(listener, nullptr, nullptr);
            if (c < 0)
                return;
            // One read is enough: the request is not looked at, and whatever target is asked for
            // gets the same reply.
            char request[4096];
            (void)!read(c, request, sizeof request);
            // Content-Length gives the full size while the body is cut. With 9000 bytes and sent =
            // 6000 the client is told 9000 and sees the connection close 3000 short.
            const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(sent);
            (void)!write(c, reply.constData(), size_t(reply.size()));
            close(c);
        });
    }
    ~CutReply()
    {
        // Wakes an accept that is still waiting when no client ever came; otherwise the join below
        // would block for good.
        shutdown(listener, SHUT_RDWR);
        if (worker.joinable())
            worker.join();
        // Closed only after the join, so the thread cannot call accept on a descriptor number that
        // has been given to something else.
        close(listener);
    }
    // Above 0 only once the server is listening; check it before building a URL.
    int port = 0;

private:
    int listener = -1;
    std::thread worker;
};

} // namespace

class TestWZStreamRemux : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void rawStreamToMp4();
    void multipartQueryRemoved_data();
    void multipartQueryRemoved();
    void perStreamTimes();
    void attachmentDropped();
    void failuresKeepInput_data();
    void failuresKeepInput();
    void refusedProtocols();
    void readErrorBeforeTheEnd();
    void reorderedPicturesKeepTheirOrder();
    void folderBlanksKept();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList pts_times(const QString &file, const QString &stream);
    // Removed with its contents when the test object goes, so tests need not delete their outputs
    // at the end.
    QTemporaryDir dir;
};

void TestWZStreamRemux::initTestCase()
{
    QVERIFY(dir.isValid());
    av_log_set_level(AV_LOG_QUIET);
    // No B-frames, so the packet order is also the display order, and packet i can be compared
    // directly with time i / fps.
    QVERIFY(make(path("video.h264"), "testsrc=size=160x120:rate=25",
                 {"-frames:v", "50", "-c:v", "libx264", "-bf", "0", "-g", "10"}));
    // Two seconds at 10 pictures a second give 20 video packets. AAC packs 1024 samples a packet,
    // so 16000 samples give about 16 audio packets lying between them.
    QVERIFY(run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=8000", "-t", "2", "-c:v", "libx264", "-bf", "0", "-c:a",
                           "aac", "-shortest", path("av.mkv")}));
    QFile note(path("note.txt"));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("attached");
    // Closing flushes the text to disk before ffmpeg, a separate process, reads it.
    note.close();
    QVERIFY(run("ffmpeg", {"-v", "error", "-y", "-i", path("video.h264"), "-c", "copy", "-attach", path("note.txt"),
                           "-metadata:s:t", "mimetype=text/plain", path("attached.mkv")}));
}

// Every test starts from a fresh copy of the raw stream as the export leaves it.
void TestWZStreamRemux::init()
{
    // Leftovers must go first: QFile::copy does not overwrite, so an old tmp.raw would fail the
    // copy below, and an old my_export.mp4 would count as a final name already taken.
    for (const char *name : {"tmp.raw", "tmp.mp4", "my_export.mp4"})
        QFile::remove(path(name));
    QVERIFY(QFile::copy(path("video.h264"), path("tmp.raw")));
}

// Returns one time in seconds per packet, in file order. The list is empty when ffprobe fails, so
// callers check the size before they loop; otherwise the loop would pass without comparing
// anything.
QStringList TestWZStreamRemux::pts_times(const QString &file, const QString &stream)
{
    QByteArray out;
    if (!run("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries", "packet=pts_time", "-of", "csv=p=0", file},
             &out))
        return {};
    return QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts);
}

void TestWZStreamRemux::rawStreamToMp4()
{
    LogCapture log;
    QString input = path("tmp.raw");
    QString final_name = path("my export.mp4");
    WZStreamRemux remux;
    // The source was made at 25 pictures a second, and 12.5 is passed on purpose: 50 / 12.5 gives
    // 4 seconds instead of 2, which shows that the argument sets the timing.
    QCOMPARE(remux.remux(input, path("tmp.mp4"), final_name, 12.5), RemuxOutcome::Done);
    QCOMPARE(final_name, path("my_export.mp4"));
    QVERIFY(QFileInfo::exists(final_name));
    QVERIFY(!QFileInfo::exists(path("tmp.mp4")));
    QVERIFY(!QFileInfo::exists(input));
    QCOMPARE(log.count("[INFO] WZStream Remux :: Completed"), 1);

    const Probe p = probe(final_name);
    QCOMPARE(p.codec, QString("h264"));
    QCOMPARE(p.frames, 50);
    QVERIFY2(qAbs(p.duration - 4.0) < 0.05, qPrintable(QString::number(p.duration)));
    const QStringList times = pts_times(final_name, "v:0");
    QCOMPARE(times.size(), 50);
    // Packet i is due at i / 12.5 = i * 0.08 s, so the last one, i = 49, is at 3.92 s. The
    // tolerance is half a millisecond.
    for (int i = 0; i < times.size(); ++i)
        QVERIFY2(qAbs(times[i].toDouble() - i * 0.08) < 0.0005, qPrintable(times[i]));
    // It plays to the end without a decoding error.
    QByteArray errors;
    // -xerror makes ffmpeg stop and fail on an error instead of carrying on past it.
    QVERIFY(run("ffmpeg", {"-v", "error", "-xerror", "-i", final_name, "-f", "null", "-"}, &errors));
}

void TestWZStreamRemux::multipartQueryRemoved_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("with the query item") << "&wzmultipart=1";
    QTest::newRow("twice") << "&wzmultipart=1&wzmultipart=1";
    QTest::newRow("without") << "";
}

void TestWZStreamRemux::multipartQueryRemoved()
{
    QFETCH(QString, suffix);
    // No file has the suffixed name; only tmp.raw exists. Done therefore means the item was taken
    // off before the input was opened, and the cleaned name is written back to input.
    QString input = path("tmp.raw") + suffix;
    QString final_name = path("my_export.mp4");
    WZStreamRemux remux;
    QCOMPARE(remux.remux(input, path("tmp.mp4"), final_name, 25), RemuxOutcome::Done);
    QCOMPARE(input, path("tmp.raw"));
}

// Each stream is timed by its own count: the video keeps n / fps however much audio lies between.
void TestWZStreamRemux::perStreamTimes()
{
    // A successful remux deletes its input, so a copy is handed over and the source made in
    // initTestCase stays.
    QString input = path("av_copy.mkv");
    QFile::remove(input);
    QVERIFY(QFile::copy(path("av.mkv"), input));
    QString final_name = path("av_out.mp4");
    WZStreamRemux remux;
    QCOMPARE(remux.remux(input, path("av_tmp.mp4"), final_name, 10), RemuxOutcome::Done);
    const QStringList video = pts_times(final_name, "v:0");
    QCOMPARE(video.size(), 20);
    // Packet i is due at i / 10, so the last of the 20 is at 1.9 s. One count shared by both
    // streams would move the video later with every audio packet in between.
    for (int i = 0; i < video.size(); ++i)
        QVERIFY2(qAbs(video[i].toDouble() - i * 0.1) < 0.0005, qPrintable(video[i]));
    const QStringList audio = pts_times(final_name, "a:0");
    // Makes sure the loop below has something to compare.
    QVERIFY(audio.size() > 10);
    for (int i = 1; i < audio.size(); ++i)
        QVERIFY(audio[i].toDouble() > audio[i - 1].toDouble());
}

void TestWZStreamRemux::attachmentDropped()
{
    QString input = path("attached_copy.mkv");
    QFile::remove(input);
    QVERIFY(QFile::copy(path("attached.mkv"), input));
    // The output is Matroska too, which can hold attachments, so a missing one was left out by
    // remux and not by a limit of the container.
    QString final_name = path("attached_out.mkv");
    WZStreamRemux remux;
    QCOMPARE(remux.remux(input, path("attached_tmp.mkv"), final_name, 25), RemuxOutcome::Done);
    QByteArray out;
    QVERIFY(run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", final_name}, &out));
    // ffprobe prints one line per stream, so this also proves that there is exactly one stream.
    QCOMPARE(out.trimmed(), QByteArray("video"));
}

void TestWZStreamRemux::failuresKeepInput_data()
{
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QString>("finalName");
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("code");
    // Each row breaks a different step: opening the input, finding a container, creating the
    // temporary file, or giving the result its final name. The last happens after the stream is
    // written, hence two rows with -22.
    QTest::newRow("missing input") << "absent.raw" << "tmp.mp4" << "my_export.mp4" << 25.0 << -15;
    QTest::newRow("no container for the name") << "tmp.raw" << "tmp.unknownext" << "my_export.mp4" << 25.0 << -17;
    QTest::newRow("temporary not writable") << "tmp.raw" << "nowhere/tmp.mp4" << "my_export.mp4" << 25.0 << -20;
    QTest::newRow("final folder missing") << "tmp.raw" << "tmp.mp4" << "nowhere/my_export.mp4" << 25.0 << -22;
    QTest::newRow("final name taken") << "tmp.raw" << "tmp.mp4" << "taken.mp4" << 25.0 << -22;
    // All names are usable here, so only the rate of 0 can cause the failure. Code 1 is also what
    // a read that breaks off returns.
    QTest::newRow("no frame rate") << "tmp.raw" << "tmp.mp4" << "my_export.mp4" << 0.0 << 1;
}

// Whatever fails, the input is still there for the next attempt.
void TestWZStreamRemux::failuresKeepInput()
{
    QFETCH(QString, inputName);
    QFETCH(QString, temporary);
    QFETCH(QString, finalName);
    QFETCH(double, fps);
    QFETCH(int, code);
    // Written anew for each row; the end of the test checks that no failure has replaced its
    // content.
    QFile taken(path("taken.mp4"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("earlier export");
    taken.close();

    // QFileInfo gives size 0 for a file that does not exist, so the comparison below also holds
    // for the missing input, 0 against 0.
    const qint64 size = QFileInfo(path(inputName)).size();
    QString input = path(inputName);
    QString final_name = path(finalName);
    WZStreamRemux remux;
    QCOMPARE(int(remux.remux(input, path(temporary), final_name, fps)), code);
    QCOMPARE(QFileInfo(input).size(), size);
    QCOMPARE(QFileInfo::exists(input), inputName != "absent.raw");
    // The taken name is left out because that file exists beforehand.
    if (finalName != "taken.mp4")
        QVERIFY(!QFileInfo::exists(final_name));
    QFile earlier(path("taken.mp4"));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier export"));
    if (code == -22)
        QVERIFY(probe(path(temporary)).frames == 50); // the result waits under its temporary name
}

// Inputs go through file and web protocols only.
void TestWZStreamRemux::refusedProtocols()
{
    // Both files named here exist, so -15 comes from the refused protocol and not from a missing
    // file, which has the same code.
    QString input = "concat:" + path("tmp.raw") + "|" + path("video.h264");
    QString final_name = path("my_export.mp4");
    WZStreamRemux remux;
    QCOMPARE(int(remux.remux(input, path("tmp.mp4"), final_name, 25)), -15);
    QVERIFY(QFileInfo::exists(path("tmp.raw")));
    QString subfile = "subfile,,start,0,end,0,,:" + path("tmp.raw");
    QCOMPARE(int(remux.remux(subfile, path("tmp.mp4"), final_name, 25)), -15);
    QVERIFY(!QFileInfo::exists(final_name));
}

// Reading that fails before the end of the input is no success: the result stays
// under its temporary name, with its trailer, and the final name is not created.
void TestWZStreamRemux::readErrorBeforeTheEnd()
{
    QFile raw(path("video.h264"));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray body = raw.readAll();
    // Two thirds of the stream arrive, enough for some pictures but not for all 50.
    CutReply server(body, body.size() * 2 / 3);
    QVERIFY(server.port > 0);
    LogCapture log;
    QString input = QString("http://127.0.0.1:%1/tmp.raw?x=1&wzmultipart=1").arg(server.port);
    QString final_name = path("my_export.mp4");
    WZStreamRemux remux;
    QCOMPARE(int(remux.remux(input, path("tmp.mp4"), final_name, 25)), 1);
    QCOMPARE(log.count("[ERROR] WZStream Remux :: Error occurred "), 1);
    QVERIFY(!QFileInfo::exists(final_name));
    const Probe p = probe(path("tmp.mp4"));
    // More than 0 shows that what arrived was written and can be read; fewer than 50 shows that
    // the input really was cut.
    QVERIFY2(p.frames > 0 && p.frames < 50, qPrintable(QString::number(p.frames)));
}




// Raw H.264 with B-frames: every picture keeps its presentation time, and the
// pictures come out of the decoder in time order.
void TestWZStreamRemux::reorderedPicturesKeepTheirOrder()
{
    // Up to three B-frames in a row make the decoding order differ from the display order, which
    // the source for the other tests avoids.
    QVERIFY(make(path("bframes.h264"), "testsrc=size=160x120:rate=25",
                 {"-frames:v", "50", "-c:v", "libx264", "-bf", "3", "-g", "25"}));
    QString input = path("bframes.h264");
    QString final_name = path("bframes.mp4");
    WZStreamRemux remux;
    QCOMPARE(remux.remux(input, path("bframes_tmp.mp4"), final_name, 25), RemuxOutcome::Done);

    QByteArray out;
    // Reads whole time base ticks instead of seconds, so the comparisons below need no tolerance.
    QVERIFY(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts,dts", "-of",
                            "csv=p=0", final_name},
                &out));
    const QStringList packets = QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(packets.size(), 50);
    int reordered = 0;
    for (const QString &line : packets) {
        const QStringList v = line.split(',');
        QCOMPARE(v.size(), 2);
        QVERIFY2(v[0].toLongLong() >= v[1].toLongLong(), qPrintable(line)); // shown after decoded
        // Counts packets whose two times differ. If there were none, the stream would have no
        // reordering and the checks above would prove little.
        reordered += v[0] != v[1];
    }
    QVERIFY(reordered > 0);
    QVERIFY(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts", "-of", "csv=p=0",
                            final_name},
                &out));
    const QStringList frames = QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(frames.size(), 50);
    // Frames are listed as the decoder puts them out, so strictly rising times rule out both
    // swapped pictures and two pictures with the same time.
    for (int i = 1; i < frames.size(); ++i)
        QVERIFY2(frames[i].toLongLong() > frames[i - 1].toLongLong(), qPrintable(frames.join(' ')));
    QByteArray errors;
    QVERIFY(run("ffmpeg", {"-v", "error", "-xerror", "-i", final_name, "-f", "null", "-"}, &errors));
}

// Only the file name's blanks become "_": the folder is written as it is.
void TestWZStreamRemux::folderBlanksKept()
{
    QVERIFY(QDir().mkpath(path("my folder")));
    QString input = path("tmp.raw");
    QString final_name = path("my folder/an export.mp4");
    WZStreamRemux remux;
    QCOMPARE(remux.remux(input, path("tmp.mp4"), final_name, 25), RemuxOutcome::Done);
    // Only "my folder" was created. Had its blank been replaced as well, the target folder would
    // not exist and the result could not be moved there.
    QCOMPARE(final_name, path("my folder/an_export.mp4"));
    QCOMPARE(probe(final_name).frames, 50);
}

QTEST_APPLESS_MAIN(TestWZStreamRemux)
#include "tst_wzstreamremux.moc"
