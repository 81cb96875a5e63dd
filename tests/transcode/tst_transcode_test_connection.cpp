/*
 * Runs the connection check against a simulated HTTPS server and examines its signal, its requests
 * and its log lines. A check sends an API request first and, if that passes, a request that
 * verifies the transmission code; one of two signals then reports the result. The authority's
 * certificate is installed once for the whole run, while the server and its answers are rebuilt
 * for each row. Most tests start the check through one helper that waits for the result and makes
 * sure that it comes once.
 */
#include "wz_transcode_test_connection.h"

#include "../net/testprompter.h"
#include "../support/logcapture.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "simrecimport.h"
#include "networkaccessmanager.h"
#include "testpki.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <memory>

using Answer = SimServerCheck::Answer;

class TstTranscodeTestConnection : public QObject
{
    Q_OBJECT

    TestPki pki{TestPki::Profile::EmbeddedAuthority};
    // Declared before the server it is installed on. Members are destroyed in reverse order, so
    // the server goes first and cannot call handlers that no longer exist.
    SimRecImport recImport;
    std::unique_ptr<KorvaneSim> sim;

    // Has a meaning only once init() has started the server, and changes from row to row, so read
    // it inside the test.
    QString port() const { return QString::number(sim->httpsPort()); }

    // Left empty when no signal came in time: the signal name is then "" and the comparison with
    // "ok" or "error" fails.
    struct Outcome
    {
        QString signal; // "ok" or "error"
        QList<QVariant> arguments;
    };

    // Both spies exist before start() runs, so a signal emitted within the call itself is caught
    // as well.
    static Outcome wait_for(WZ_Transcode_test_connection &check, const std::function<void()> &start)
    {
        QSignalSpy ok(&check, &WZ_Transcode_test_connection::test_ok);
        QSignalSpy error(&check, &WZ_Transcode_test_connection::test_error);
        start();
        if (!QTest::qWaitFor([&] { return ok.count() + error.count() > 0; }, 20000))
            return {};
        // One more turn of the event loop lets a second signal, already posted, arrive before the
        // count is taken.
        QTest::qWait(0);
        // The wait ended with at least one signal, so any other total than 1 means a repeated or
        // contradictory result. It is returned as "twice", which matches no expected name.
        if (ok.count() + error.count() != 1)
            return {QStringLiteral("twice"), {}};
        return ok.count() ? Outcome{QStringLiteral("ok"), ok.first()} : Outcome{QStringLiteral("error"), error.first()};
    }

private slots:
    // Process-wide settings, made once before the first check. Without the authority's certificate
    // the simulator would not be trusted and each connection would raise a question or fail.
    void initTestCase()
    {
        Http_singleton::instance()->generate_nonce(10);
        QVERIFY2(pki.generate(), qPrintable(pki.errorString()));
        NetworkAccessManager::setCaCertificateFile(pki.certificatePath(TestPki::Kind::Ca));
        // Pins the key's value itself. replies() builds its expected body from the same call and
        // would not notice a change.
        QCOMPARE(Http_singleton::api_key(), QStringLiteral("d43bc6212442b951ceb7f873049a770a"));
    }

    // A new server for each row resets the request counts, faults and certificate, so the counts
    // in the tests can be exact.
    void init()
    {
        sim = std::make_unique<KorvaneSim>();
        sim->setCertificate(pki.certificate(TestPki::Kind::IpServer), pki.key(TestPki::Kind::IpServer));
        recImport.reset();
        // The handlers are in place before the server starts listening.
        recImport.install(*sim);
        QVERIFY2(sim->start(), qPrintable(sim->errorString()));
        recImport.acceptCode(QStringLiteral("GOOD1234"));
    }

    void cleanup() { sim.reset(); }

    // The last two columns follow the steps: key_checked tells whether the second request is sent
    // at all, and flag is the argument of the success signal. Either a connection type or a VPN
    // domain in the API answer raises the flag.
    void replies_data()
    {
        QTest::addColumn<QJsonObject>("api");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key_answer"); // empty: the simulator's default for the code
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("key_checked");
        QTest::addColumn<bool>("flag");

        const QString fail = QStringLiteral("ERREUR DE TRANSMISSION");
        QTest::newRow("accepted") << QJsonObject{} << "GOOD1234" << "" << "ok" << "" << true << false;
        QTest::newRow("connection type") << QJsonObject{{"connection_type", "1"}} << "GOOD1234" << "" << "ok" << ""
                                         << true << true;
        QTest::newRow("vpn domain") << QJsonObject{{"vpn_domain", "d.example"}} << "GOOD1234" << "" << "ok" << ""
                                    << true << true;
        QTest::newRow("api failed") << QJsonObject{{"korvane_err", "failed"}} << "GOOD1234" << "" << "error" << fail
                                    << false << false;
        QTest::newRow("api failure") << QJsonObject{{"korvane_err", "apicheck failure"}} << "GOOD1234" << ""
                                     << "error" << fail << false << false;
        // The text of the complaint does not matter: a value that the program has no special case
        // for stops the check like the two above.
        QTest::newRow("api other complaint") << QJsonObject{{"korvane_err", "maintenance"}} << "GOOD1234" << ""
                                             << "error" << fail << false << false;
        QTest::newRow("unknown code") << QJsonObject{} << "BAD" << "" << "error"
                                      << "Erreur d'authentification, clé de transmission inconnue "
                                         "(ERR_UNKNOWN_TRANSMIT_CODE)"
                                      << true << false;
        QTest::newRow("malformed") << QJsonObject{} << "BAD" << "ERR_AUTH_FAILED" << "error"
                                   << "Erreur d'authentification, clé de transmission malformée (ERR_AUTH_FAILED)"
                                   << true << false;
        // A code without a message of its own is handed to the caller as it came, so the user
        // still sees something to report.
        QTest::newRow("code not in table") << QJsonObject{} << "BAD" << "ERR_SOMETHING_NEW" << "error"
                                           << "ERR_SOMETHING_NEW" << true << false;
        // Success is not tied to one exact word: this answer contains OK and is accepted, even for
        // a code that is otherwise refused.
        QTest::newRow("any OK") << QJsonObject{} << "BAD" << "IMPORT_OK" << "ok" << "" << true << false;
        // The second request is sent, but its answer cannot be parsed, which ends in the general
        // failure message.
        QTest::newRow("not json") << QJsonObject{} << "BAD" << "<raw>" << "error" << fail << true << false;
    }
    void replies()
    {
        QFETCH(QJsonObject, api);
        QFETCH(QString, code);
        QFETCH(QString, key_answer);
        QFETCH(QString, signal);
        QFETCH(QString, message);
        QFETCH(bool, key_checked);
        QFETCH(bool, flag);

        sim->serverCheck().setAnswer(Answer::json(api));
        // "<raw>" is a marker for this test and is not sent: it selects an HTML body in place of a
        // JSON answer.
        if (key_answer == QLatin1String("<raw>"))
            recImport.setKeyRawAnswer("<html>no</html>");
        else if (!key_answer.isEmpty())
            recImport.setKeyAnswer(code, key_answer);

        // Set up before the check is built, so that lines logged by its constructor are covered
        // too.
        LogCapture log;
        WZ_Transcode_test_connection check(QStringLiteral("127.0.0.1"), port(), code);
        // An empty start time leaves that field out of the request. The second argument is handed
        // back with an error so that the caller knows which file it concerns.
        const Outcome out = wait_for(check, [&] { check.test_connection(QString(), QStringLiteral("file.wzseek")); });
        QCOMPARE(out.signal, signal);
        if (signal == QLatin1String("ok")) {
            QCOMPARE(out.arguments.at(0).toBool(), flag);
        } else {
            QCOMPARE(out.arguments.at(0).toString(), message);
            QCOMPARE(out.arguments.at(1).toString(), QStringLiteral("file.wzseek"));
        }
        // Zero here proves that a complaint from the API check ends the sequence before the code
        // is sent anywhere.
        QCOMPARE(sim->requestCount(SimRecImport::path()), key_checked ? 1 : 0);
        const auto api_request = sim->lastRequest(QStringLiteral("/cgi-bin/wzapictrl"));
        QVERIFY(api_request);
        QCOMPARE(api_request->body, "key=" + Http_singleton::api_key().toUtf8() + "&wzctrl=apicheck");
        QCOMPARE(api_request->header("connection").toLower(), QByteArray("keep-alive"));
        if (key_checked) {
            const auto key_request = sim->lastRequest(SimRecImport::path());
            // The complete body is compared, so a stray or reordered field fails the row.
            QCOMPARE(key_request->body, "key=" + code.toUtf8() + "&action=checkkey");
            QCOMPARE(key_request->header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        }
        // Holds for accepted and refused codes alike: the code may travel in the request but must
        // not appear in a log line.
        for (const QString &line : log.texts())
            QVERIFY2(!line.contains(code), qPrintable(line));
    }

    // Whatever the destination answers reaches the log cut to one short line,
    // with the transmission code hidden, and decides as before.
    void answers_reach_the_log_capped_data()
    {
        QTest::addColumn<QJsonObject>("api");
        QTest::addColumn<QString>("key_answer"); // empty: accepted
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("message");

        // 1 << 20 makes 1,048,576 letters, far more than the 2000 allowed in a log line.
        const QString huge(1 << 20, QLatin1Char('E'));
        const QString fail = QStringLiteral("ERREUR DE TRANSMISSION");
        QTest::newRow("long api complaint") << QJsonObject{{"korvane_err", huge}} << "" << "error" << fail;
        QTest::newRow("long connection type") << QJsonObject{{"connection_type", huge}} << "" << "ok" << "";
        // Only the log is shortened: the error signal still carries the whole text.
        QTest::newRow("long key code") << QJsonObject{} << huge << "error" << huge;
        // The server repeats the code in its answer. The log must hide it, while the message for
        // the user keeps it.
        QTest::newRow("code echoed") << QJsonObject{} << "ERR_REFUSED GOOD1234" << "error"
                                     << "ERR_REFUSED GOOD1234";
        // The OK comes after a million letters, so deciding on the shortened text would turn this
        // success into a failure.
        QTest::newRow("long answer with OK") << QJsonObject{} << huge + "OK" << "ok" << "";
    }
    void answers_reach_the_log_capped()
    {
        QFETCH(QJsonObject, api);
        QFETCH(QString, key_answer);
        QFETCH(QString, signal);
        QFETCH(QString, message);

        sim->serverCheck().setAnswer(Answer::json(api));
        if (!key_answer.isEmpty())
            recImport.setKeyAnswer(QStringLiteral("GOOD1234"), key_answer);
        LogCapture log;
        WZ_Transcode_test_connection check(QStringLiteral("127.0.0.1"), port(), QStringLiteral("GOOD1234"));
        const Outcome out = wait_for(check, [&] { check.test_connection(QString(), QStringLiteral("f")); });
        QCOMPARE(out.signal, signal);
        if (signal == QLatin1String("error"))
            QCOMPARE(out.arguments.at(0).toString(), message);
        else
            QCOMPARE(out.arguments.at(0).toBool(), api.contains("connection_type"));
        for (const QString &line : log.texts()) {
            // On failure just the first 200 characters are printed, which keeps a huge line out of
            // the test report.
            QVERIFY2(line.size() <= 2000, qPrintable(line.left(200)));
            QVERIFY2(!line.contains(QLatin1String("GOOD1234")), qPrintable(line.left(200)));
        }
    }

    // The code holds characters with a meaning in form data. Sent as it is, "A&B=C+1" would be
    // split at the "&" and its "+" read as a space.
    void start_time_and_encoding()
    {
        const QString code = QStringLiteral("A&B=C+1");
        recImport.acceptCode(code);
        WZ_Transcode_test_connection check(QStringLiteral("127.0.0.1"), port(), code);
        const Outcome out = wait_for(check, [&] { check.test_connection("20240315142600", "m"); });
        QCOMPARE(out.signal, QStringLiteral("ok"));
        const auto request = sim->lastRequest(SimRecImport::path());
        // "&" becomes %26, "=" becomes %3D and "+" becomes %2B, so the server gets back the code
        // that was typed. The start time is added last.
        QCOMPARE(request->body, QByteArray("key=A%26B%3DC%2B1&action=checkkey&starttime=20240315142600"));
        QCOMPARE(request->notes.value("starttime").toString(), QStringLiteral("20240315142600"));
    }

    // Five rows can be refused by looking at the values: 65536 is one above the highest port, and
    // a host holding "/" or "?" would change the shape of the address. The last row is well formed
    // but reaches a port with no listener.
    void refused_destinations_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::newRow("port zero") << "127.0.0.1" << "0";
        QTest::newRow("port too big") << "127.0.0.1" << "65536";
        QTest::newRow("port text") << "127.0.0.1" << "80/x";
        QTest::newRow("host with path") << "127.0.0.1/evil?" << "443";
        QTest::newRow("empty host") << "" << "443";
        QTest::newRow("nobody listens") << "127.0.0.1" << "1";
    }
    void refused_destinations()
    {
        QFETCH(QString, server);
        QFETCH(QString, port);
        WZ_Transcode_test_connection check(server, port, QStringLiteral("GOOD1234"));
        const Outcome out = wait_for(check, [&] { check.test_connection(); });
        // Bad values and a failed connection give the same signal and message, so a caller needs
        // one error path.
        QCOMPARE(out.signal, QStringLiteral("error"));
        QCOMPARE(out.arguments.at(0).toString(), QStringLiteral("ERREUR DE TRANSMISSION"));
        // Counts requests to any path: nothing may reach the server, not even the API check.
        QCOMPARE(sim->requestCount(), 0);
    }

    // A server that takes the request and never answers: the transfer timeout
    // (15 s by default, shortened here) ends the check with the general failure.
    void silent_server_times_out_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("key_checked");
        // The stall is put on one path at a time, so the timeout is shown to cover each of the two
        // requests.
        QTest::newRow("api check") << "/cgi-bin/wzapictrl" << false;
        QTest::newRow("key check") << SimRecImport::path() << true;
    }
    void silent_server_times_out()
    {
        QFETCH(QString, path);
        QFETCH(bool, key_checked);
        sim->setFault(path, SimFault::stall());
        WZ_Transcode_test_connection check(QStringLiteral("127.0.0.1"), port(), QStringLiteral("GOOD1234"));
        // Reads the default before changing it, which pins the 15 seconds used when nobody sets
        // another value.
        QCOMPARE(check.transfer_timeout(), 15000);
        check.set_transfer_timeout(300);
        const Outcome out = wait_for(check, [&] { check.test_connection(QString(), QStringLiteral("m.wzseek")); });
        QCOMPARE(out.signal, QStringLiteral("error"));
        QCOMPARE(out.arguments.at(0).toString(), QStringLiteral("ERREUR DE TRANSMISSION"));
        QCOMPARE(out.arguments.at(1).toString(), QStringLiteral("m.wzseek"));
        // When the API check stalls, the code is not sent. When the key check stalls, it was sent
        // once and is not tried again.
        QCOMPARE(sim->requestCount(SimRecImport::path()), key_checked ? 1 : 0);
    }

    // The check lives in a worker thread while the server stays in the test's thread. It must end
    // with an error by itself, before the transmission code has been sent.
    void untrusted_certificate_is_refused()
    {
        // Off the GUI thread, as in a transmitter: refused without a question.
        TestPki other{TestPki::Profile::EmbeddedAuthority};
        QVERIFY(other.generate());
        // This certificate comes from a second authority, whereas initTestCase() registered the
        // first one.
        sim->setCertificate(other.certificate(TestPki::Kind::IpServer), other.key(TestPki::Kind::IpServer));
        QThread worker;
        QObject context;
        // The object serves as an address in the worker thread: calls invoked on it run there,
        // once the thread's event loop has started.
        context.moveToThread(&worker);
        worker.start();
        // Written in the worker and read in the test's thread, hence atomic.
        std::atomic_int outcome{0}; // 1 ok, 2 error
        WZ_Transcode_test_connection *check = nullptr;
        // Read here because the server belongs to this thread; the lambda then uses the copy.
        const QString p = port();
        // Queued, as the context lives in another thread. The lambda refers to local variables,
        // which stay valid while the test waits below.
        QMetaObject::invokeMethod(&context, [&] {
            check = new WZ_Transcode_test_connection(QStringLiteral("127.0.0.1"), p, QStringLiteral("GOOD1234"));
            // With the check itself as context, the handler runs in the worker next to the object
            // that emits.
            connect(check, &WZ_Transcode_test_connection::test_ok, check, [&] { outcome = 1; });
            connect(check, &WZ_Transcode_test_connection::test_error, check, [&] { outcome = 2; });
            check->test_connection();
        });
        QTRY_VERIFY_WITH_TIMEOUT(outcome != 0, 20000);
        // The check is deleted in the thread it lives in. The blocking call makes sure that this
        // is done before the thread is told to quit, after which no queued call would run.
        QMetaObject::invokeMethod(&context, [&] { delete check; }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
        QCOMPARE(int(outcome), 2);
        QCOMPARE(sim->requestCount(SimRecImport::path()), 0);
    }

    // The destination's certificate is asked about while the check waits:
    // the time the question stays open never counts against the transfer
    // timeout (1 s here, 15 s in the program), whichever request is asked
    // about, and a "Oui" given late goes on with the check.
    void late_certificate_answer_data()
    {
        QTest::addColumn<QString>("asked"); // the request whose certificate is asked about
        QTest::addColumn<int>("answer_ms");
        QTest::newRow("api check, answered within the timeout") << "api" << 200;
        QTest::newRow("api check, answered after the timeout") << "api" << 2000;
        QTest::newRow("key check, answered after the timeout") << "key" << 2000;
    }
    void late_certificate_answer()
    {
        QFETCH(QString, asked);
        QFETCH(int, answer_ms);
        // Accepted certificates are remembered for the whole process. Without this, the second row
        // would find the first row's answer and ask nothing.
        NetworkAccessManager::acceptedFingerprints().clear();
        KorvaneSim *server = sim.get();
        // Switches the running server to a certificate that has to be asked about. The API rows do
        // it at once, the key row after the first request.
        const auto untrusted = [this, server] {
            server->setCertificate(pki.certificate(TestPki::Kind::LookAlike), pki.key(TestPki::Kind::LookAlike));
        };
        if (asked == QLatin1String("api"))
            untrusted();
        else
            // Once the API check is in, later connections show the other certificate.
            connect(server, &KorvaneSim::requestReceived, server, [untrusted](const SimRequest &request) {
                // The filter matters: only the API request triggers the change, so that request
                // itself still travels under the accepted certificate.
                if (request.path == QLatin1String("/cgi-bin/wzapictrl"))
                    untrusted();
            });
        TestPrompter prompter;
        prompter.answer = SslPrompter::Answer::Accepted;
        // qWait() keeps the event loop turning while the question is open, so a timeout still
        // running would fire during these 2000 ms.
        prompter.whileAsking = [answer_ms] { QTest::qWait(answer_ms); };
        WZ_Transcode_test_connection check(QStringLiteral("127.0.0.1"), port(), QStringLiteral("GOOD1234"));
        // Lies between the two delays: 200 ms is answered in time, and 2000 ms is twice the limit.
        check.set_transfer_timeout(1000);
        const Outcome out = wait_for(check, [&] { check.test_connection(QString(), QStringLiteral("m.wzseek")); });
        QCOMPARE(out.signal, QStringLiteral("ok"));
        // One question for the whole check: once accepted, the certificate is not asked about
        // again for the second request.
        QCOMPARE(prompter.questions.size(), 1);
        // Each request arrives once, so the late answer lets the waiting request go on and does
        // not send it anew.
        QCOMPARE(sim->requestCount(QStringLiteral("/cgi-bin/wzapictrl")), 1);
        QCOMPARE(sim->requestCount(SimRecImport::path()), 1);
    }

    void every_error_code_has_its_message()
    {
        // Placeholder values are enough, since message_for() is called without starting a check.
        WZ_Transcode_test_connection check("h", "1", "c");
        const QStringList codes{"ERR_SERVER_MAINTENANCE", "ERR_APP_AUTH_FAILED", "ERR_UNSECURE_CONNECTION",
                                "ERR_NO_VIDEO_STORAGE", "ERR_BAD_CGI_PARAMS", "ERR_AUTH_FAILED",
                                "ERR_UNKNOWN_FORMAT", "ERR_FRAME_CORRUPTED", "ERR_SYSTEM_FAILURE_DB",
                                "ERR_FORBIDDEN_TRANSMIT_TERMINAL", "ERR_DISABLED_TRANSMIT_TERMINAL",
                                "ERR_UNKNOWN_TRANSMIT_CODE", "ERR_INVALID_TRANSMISSION_TIME_FUTUR",
                                "ERR_INVALID_TIME_STORAGE", "ERR_INVALID_TRANSMISSION_TIME_PAST",
                                "ERR_DATA_UPLOAD_FAILED", "ERR_FILE_IMPORT_FAILED",
                                "ERR_NO_CAMERA_ASSOCIATED_ALARM", "ERR_INVALID_TIME_FUTUR",
                                "ERR_INVALID_TIME_CAMERA", "ERR_INVALID_STARTTIME_CAMERA",
                                "ERR_INVALID_ENDTIME_CAMERA"};
        QSet<QString> messages;
        for (const QString &code : codes) {
            const QString m = check.message_for(code);
            // The ending " (code)" is three characters longer than the code. For the 15 letters of
            // ERR_AUTH_FAILED it takes 18 and the message must have at least 20, so a bare code in
            // brackets fails.
            QVERIFY2(m.endsWith(" (" + code + ")") && m.size() > code.size() + 4, qPrintable(code));
            messages.insert(m);
        }
        // Each message ends with its own code, so 22 different texts also show that the list names
        // no code twice.
        QCOMPARE(messages.size(), 22);
        // Without a code there is nothing to look up, and the general failure message stands in.
        QCOMPARE(check.message_for(QString()), QStringLiteral("ERREUR DE TRANSMISSION"));
    }
};

// No widgets here, so an application object without a GUI is enough and the test can run without a
// display.
QTEST_GUILESS_MAIN(TstTranscodeTestConnection)
#include "tst_transcode_test_connection.moc"
