/*
 * Asks the user to pick a client certificate from a read-only combo box and returns its index in
 * the given list, or -1 when the dialog is not accepted.
 */
#include "listclientcertificateprompter.h"

#include "wztheme.h"

#include <QInputDialog>

int ListClientCertificatePrompter::choose(QWidget *parent, const QUrl &host,
                                          const QList<QSslCertificate> &certificates)
{
    QStringList items;
    for (const QSslCertificate &c : certificates) {
        const QStringList subject = c.subjectInfo(QSslCertificate::CommonName);
        const QStringList issuer = c.issuerInfo(QSslCertificate::CommonName);
        // The three values go into one arg() call, which fills all markers in a single pass: a
        // subject that itself contains "%2" is shown as it is and not replaced by the issuer.
        items << QStringLiteral("%1 (émis par %2, valide jusqu'au %3)")
                     .arg(subject.isEmpty() ? QStringLiteral("(non renseigné)") : subject.first(),
                          issuer.isEmpty() ? QStringLiteral("(non renseigné)") : issuer.first(),
                          c.expiryDate().toString(Qt::ISODate));
    }
    QInputDialog dialog(parent);
    dialog.setStyleSheet(WzTheme::dialogStyleSheet());
    dialog.setWindowTitle(QStringLiteral("Certificat client"));
    dialog.setLabelText(QStringLiteral("Le serveur %1 demande un certificat client. Lequel présenter ?")
                            .arg(host.host()));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QStringLiteral("Présenter"));
    dialog.setCancelButtonText(QStringLiteral("Aucun"));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // items was filled in the order of certificates, so a position in one is a position in the
    // other.
    return int(items.indexOf(dialog.textValue()));
}
