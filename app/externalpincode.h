#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The deployer's security PIN, first line of "external/pin.conf" enciphered with
// the deployer-file key. An empty PIN means the action is not protected, so a
// file that is there but yields no PIN is reported as unreadable: callers must
// then refuse the protected action.
class ExternalPincode
{
public:
    enum State {
        NoPin,      // no file, or an empty first line
        Pin,        // get_pincode() holds the PIN
        Unreadable, // the file exists but cannot be read or deciphered
    };

    ExternalPincode();

    void get_list_from_file();
    void decrypt();

    QString get_pincode() const { return m_pincode; }
    State get_state() const { return m_state; }
    bool is_unreadable() const { return m_state == Unreadable; }
    // True when the action may go on with what the user typed.
    bool accepts(const QString &typed) const;

    static QString file_path() { return QStringLiteral("external/pin.conf"); }

private:
    std::optional<QStringList> m_lines;
    QString m_pincode;
    State m_state = NoPin;
};
