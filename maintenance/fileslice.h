#pragma once

#include <QIODevice>

class QFile;

// The first `length` bytes of an open file, read as a device of that fixed
// size: what was written to the file after the slice was cut is not part of
// it. A file that ends before `length` is a read error, never a short device.
class FileSlice : public QIODevice
{
public:
    // Takes the file (open for reading) as its child; name is the path it was opened at.
    FileSlice(QFile *file, const QString &name, qint64 length, QObject *parent = nullptr);

    QString fileName() const;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile *m_file;
    QString m_name;
    qint64 m_length;
};
