#pragma once

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// Verifies one recording day against its hash journal hash.json: the number of
// files on disk against the number of entries, then each journalled file's
// SHA-256, in journal order, until the first failure. Runs on its own thread,
// reports through signals and never changes a file.
//
// Only files under the day are verified: an entry's "absolutepath" when it lies
// under the day folder, else "<day>/<path>" ("path" relative, without ".."),
// so a copied day is checked on its own files. An entry that names no file
// fails the verdict.
class IntegrityCheck : public QThread
{
    Q_OBJECT
public:
    explicit IntegrityCheck(QString day_folder);

    static bool is_ignored_file(const QFileInfo &file);
    static bool is_ignored_dir(const QFileInfo &dir);

    int count_files(const QString &folder) const;
    QStringList list_files(const QString &folder) const;
    QJsonArray get_json_array(const QString &path) const;
    // The entries of a decrypted journal; empty when it holds no array.
    static QJsonArray journal_entries(const QByteArray &plain);
    void log_file_differences(const QJsonArray &entries, const QStringList &files) const;
    void check_integrity();

    // The file under the day that an entry names, or empty.
    QString entry_file(const QJsonObject &entry) const;
    // The SHA-256 of a file as lower-case hexadecimal, read in chunks; empty
    // when it cannot be read or a stop was asked.
    QString file_sha256(const QString &path, bool *opened) const;

public slots:
    void user_stop();

signals:
    void hash_file_found(bool found);
    void file_count(int count);
    void file_count_check(bool ok);
    void start_check();
    void end_check(bool ok);
    void begin_check_file(QString file);
    void end_check_file(QString file, bool ok);

protected:
    void run() override;

private:
    bool under_day(const QString &path) const;
    bool verify_entry(const QJsonValue &value, int index);

    bool integrity = true;
    QString day_folder;
    std::atomic_bool stop_request{false};
};
