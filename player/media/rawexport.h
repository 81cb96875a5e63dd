#pragma once

#include <QFileInfo>
#include <QList>
#include <QThread>

// Copies the recordings of an export range unchanged, with their index and
// sound files and every camera index file of their recordings root, into the
// same places of a copy of the tree below a destination folder, so that the
// player opens the copy like the original. Each copy is written under a
// temporary name and renamed once complete; a file of the same size already
// in place counts as copied. Ends with endingsignal(), or with error() when a
// recording could not be copied.
class RawExport : public QThread
{
    Q_OBJECT
public:
    RawExport() = default;
    void setTarget(const QFileInfo &info) { target = info; }
    void setFiles(const QList<QFileInfo> &list) { files = list; }
    static bool copyFile(const QString &source, const QString &destination);
    // The destination path of source below folder, from its "/korvane_" on; empty without one.
    static QString mirrored(const QString &folder, const QString &source);

signals:
    void valueChanged(int percent);
    void endingsignal();
    void error(int code);

protected:
    void run() override;

private:
    QFileInfo target;
    QList<QFileInfo> files;
};
