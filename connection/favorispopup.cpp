#include "favorispopup.h"

#include "favorisregister.h"
#include "httpaddress.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>

QString FavorisPopup::make_nonce()
{
    static const char digits[] = "0123456789abcdef";
    QString nonce;
    nonce.reserve(32);
    for (int i = 0; i < 32; ++i)
        nonce.append(QLatin1Char(digits[QRandomGenerator::system()->generate() & 0x0f]));
    return nonce;
}

QString FavorisPopup::login_token(const QString &nonce, const QString &login, const QString &password64)
{
    const QString text = QStringLiteral("nonce=") + nonce + QStringLiteral("|user_login=") + login
                         + QStringLiteral("|user_password=") + password64;
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString FavorisPopup::login_suffix(const QString &token)
{
    // The server reads the token's base64 as it is: "+", "/" and "=" unencoded.
    return HttpAddress::withQuery(QStringLiteral("/index.php"), {{QStringLiteral("wzaccount64"), token}}, "+/=");
}

void FavorisPopup::register_manual_favoris(QObject *start_page, QWidget *parent_window)
{
    QDialog dialog(parent_window);
    auto *form = new QFormLayout(&dialog);
    form->addRow(new QLabel(tr("Création d'un favoris manuel"), &dialog));
    auto *name = new QLineEdit(&dialog);
    auto *url = new QLineEdit(&dialog);
    auto *login = new QLineEdit(&dialog);
    auto *password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Nom du favoris : "), name);
    form->addRow(tr("url : "), url);
    form->addRow(tr("login : "), login);
    form->addRow(tr("password : "), password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const QString nameText = name->text();
    const QString urlText = url->text();
    const QString loginText = login->text();
    const QString password64 = QString::fromLatin1(password->text().toUtf8().toBase64());
    password->clear();
    if (nameText.isEmpty() || urlText.isEmpty() || loginText.isEmpty() || password64.isEmpty())
        return;
    const QString suffix = login_suffix(login_token(make_nonce(), loginText, password64));

    auto *registration = new FavorisRegister;
    if (start_page)
        QObject::connect(registration, SIGNAL(reload_favoris()), start_page, SLOT(reloadFavoris()));
    registration->set_manual_favorite(nameText, loginText, urlText, suffix);
    registration->deleteLater();
}
