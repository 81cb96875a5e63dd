#pragma once

#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "simrecimport.h"
#include "testpki.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// What the transcode engine's tests share: videos made by the ffmpeg program,
// a simulated destination over TLS and a destination that never answers.
namespace transcodeengine {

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

}
