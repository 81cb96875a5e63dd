#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The form of a favourite saved by hand (name, address, login, password):
// opening it later logs the operator in with a token kept in its address.
class FavorisPopup : public QObject
{
    Q_OBJECT
public:
    static void register_manual_favoris(QObject *start_page, QWidget *parent_window);

    // The login token of the "wzaccount64" item: base64 of
    // "nonce=<32 hex>|user_login=<login>|user_password=<password64>".
    static QString login_token(const QString &nonce, const QString &login, const QString &password64);
    // "/index.php?wzaccount64=" and the token as it is: the server reads the
    // base64 text unencoded, and base64 holds no character that opens a field.
    static QString login_suffix(const QString &token);
    // 32 lower-case hexadecimal digits from the system's cryptographic source.
    static QString make_nonce();
};
