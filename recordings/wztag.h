/*
 * Holds the fields of a marker as plain texts behind setters and getters, with one flag beside
 * them that tells whether a setter has run. The texts are stored as given: nothing here parses or
 * checks them.
 */
#pragma once

#include <QObject>
#include <QString>

// One marker placed on a recording, as a tag file describes it.
class WZTag : public QObject
{
    Q_OBJECT
public:
    WZTag();

    QString get_id() const { return id; }
    void set_id(const QString &value) { id = value; empty = false; }
    QString get_datetime() const { return datetime; }
    void set_datetime(const QString &value) { datetime = value; empty = false; }
    QString get_cam_id() const { return cam_id; }
    void set_cam_id(const QString &value) { cam_id = value; empty = false; }
    QString get_user_id() const { return user_id; }
    void set_user_id(const QString &value) { user_id = value; empty = false; }
    QString get_name() const { return name; }
    void set_name(const QString &value) { name = value; empty = false; }
    void set_created_at(const QString &value) { created_at = value; empty = false; }
    QString get_description() const { return description; }
    void set_description(const QString &value) { description = value; empty = false; }
    void set_encoded_at(const QString &value) { encoded_at = value; empty = false; }

    // True until the first setter call. The flag follows the call and not the text, so set_name
    // with an empty string also turns it false, and no method turns it back.
    bool is_empty() const { return empty; }

private:
    QString id;
    QString datetime;
    QString cam_id;
    QString user_id;
    QString name;
    QString created_at;
    QString description;
    QString encoded_at;
    bool empty = true;
};
