#pragma once

#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "simrecimport.h"
#include "testpki.h"
#include "testtranscodeprompter.h"
#include "wz_transcode_log.h"
#include "wz_transcode_presentation.h"
#include "wz_transcode_presentation_form.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>

#include <memory>

// What the send-action tests share: videos made by the ffmpeg program, a
// simulated destination over TLS, a destination that never answers, and the
// end of a window's work.
namespace transcodesend {

// The destination fields of the window's form.
inline void fill(WZ_Transcode_presentation &window, const QString &server, const QString &port, const QString &code)
{
    window.form()->ui_comboBox_serveurs->setCurrentText(server);
    window.form()->txt_port->setText(port);
    window.form()->txt_transmit_code->setText(code);
}

// The rows of a queue's layout (its spacer left out).
inline int rows(QVBoxLayout *layout)
{
    int n = 0;
    for (int i = 0; i < layout->count(); ++i)
        n += layout->itemAt(i)->widget() ? 1 : 0;
    return n;
}

// A test-pattern video of seconds at 160x120 and fps.
inline bool make_video(const QString &path, int seconds, int fps = 5)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc=size=160x120:rate=%1:duration=%2").arg(fps).arg(seconds), "-c:v", "mpeg4",
                  path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Accepts connections and never answers: uploads stay at their check.
class SilentServer : public QTcpServer
{
public:
    SilentServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                socket->setParent(this);
        });
    }
    QString port_text() const { return QString::number(serverPort()); }
};

// The simulated destination: server check and import interface over TLS.
struct Destination
{
    TestPki pki{TestPki::Profile::EmbeddedAuthority};
    SimRecImport recImport;
    std::unique_ptr<KorvaneSim> sim;

    bool start(const QString &code)
    {
        if (!pki.generate())
            return false;
        NetworkAccessManager::setCaCertificateFile(pki.certificatePath(TestPki::Kind::Ca));
        Http_singleton::instance()->generate_nonce(10);
        sim = std::make_unique<KorvaneSim>();
        sim->setCertificate(pki.certificate(TestPki::Kind::IpServer), pki.key(TestPki::Kind::IpServer));
        recImport.install(*sim);
        if (!sim->start())
            return false;
        recImport.acceptCode(code);
        return true;
    }
    QString port() const { return QString::number(sim->httpsPort()); }
};

// Every job stopped with "Oui" and the thread objects gone.
inline void finish(WZ_Transcode_presentation &window, TestTranscodePrompter &prompter)
{
    const bool yes = prompter.answer_yes;
    prompter.answer_yes = true;
    window.stop_transcode();
    window.stop_transmit();
    prompter.answer_yes = yes;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The texts of the message boxes the prompter was shown.
inline void record_boxes(TestTranscodePrompter &prompter, QStringList *texts)
{
    prompter.on_dialog = [texts](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            texts->append(box->text());
    };
}

}
