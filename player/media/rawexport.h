#pragma once

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QThread>

// Copies the recordings of an export range unchanged, with their index and
// sound files and every camera index file of their recordings root, into the
// same places of a copy of the tree below a destination folder, so that the
// player opens the copy like the original. Each copy is written under a
// temporary name and renamed once complete; a file of the same size already
// in place counts as copied. Ends with endingsignal(), or with error() of
// ExportOutcome::FileNotOpened when a recording could not be copied: the first
// copy that fails ends the run, and what the run wrote goes again (files and
// the folders it made), so that no recording is left without its index or sound. A write that failed
// announces its cause with write_failed() just before error().
class RawExport : public QThread
{
    Q_OBJECT
public:
    RawExport() = default;
    void setTarget(const QFileInfo &info) { target = info; }
    void setFiles(const QList<QFileInfo> &list) { files = list; }
    // The destination path of source below folder, from the "/" in front of
    // its recordings root on; empty without one.
    static QString mirrored(const QString &folder, const QString &source);

signals:
    void valueChanged(int percent);
    void endingsignal();
    void error(int code);
    void write_failed(QString cause);

protected:
    void run() override;

private:
    enum class Copy { Done, InPlace, Missing, Refused, WriteFailed };
    Copy copyFile(const QString &source, const QString &destination);
    // The folders of path that do not exist yet, made one by one.
    bool make_folders(const QString &path);
    // Removes what this run wrote, newest first.
    void roll_back();
    void end_failed();

    QFileInfo target;
    QList<QFileInfo> files;
    QStringList made_files;
    QStringList made_folders;
    QString cause;
};
