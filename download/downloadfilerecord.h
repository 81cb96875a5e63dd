#pragma once

#include <QString>

// One file of an archive download: where it comes from, where it goes on disk,
// what it must hash to and which recording day and time folder it belongs to.
class DownloadFileRecord
{
public:
    DownloadFileRecord();

    // A record from a target path on disk: file name, absolute register path,
    // and the recordings root, day and time folders found in it.
    static DownloadFileRecord from_path(const QString &path);

    QString get_file_name() const { return file_name; }
    QString get_file_size() const { return file_size; }
    QString get_file_url() const { return file_url; }
    QString get_register_path() const { return register_path; }
    QString get_archive_path() const { return archive_path; }
    QString get_sha256() const { return sha256; }
    QString get_date() const { return date; }
    QString get_time() const { return time; }

    void set_file_name(const QString &value) { file_name = value; }
    void set_file_size(const QString &value) { file_size = value; }
    void set_file_url(const QString &value) { file_url = value; }
    void set_register_path(const QString &value) { register_path = value; }
    void set_archive_path(const QString &value) { archive_path = value; }
    void set_sha256(const QString &value) { sha256 = value; }
    void set_date(const QString &value) { date = value; }
    void set_time(const QString &value) { time = value; }

private:
    QString file_name;
    QString file_size;
    QString file_url;
    QString register_path; // absolute target path
    QString archive_path;  // recordings-folder root
    QString sha256;
    QString date;          // yyyy-MM-dd
    QString time;          // hhmmss
};
