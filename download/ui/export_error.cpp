/*
 * Turns export error codes into French text and shows it in a modal box, which blocks the caller
 * until it is closed.
 */
#include "export_error.h"

#include "exportoutcome.h"

#include <QMessageBox>

export_error::export_error(QWidget *parent_widget) : QObject(nullptr), m_parentWidget(parent_widget) {}

QString export_error::error_text(int code)
{
    return export_outcome_text(ExportOutcome(code));
}

QString export_error::write_error_text(const QString &cause)
{
    return QStringLiteral("Erreur d'écriture du fichier d'export : ") + cause;
}

void export_error::error_parse(int code)
{
    show_message(error_text(code));
}

void export_error::show_message(const QString &text)
{
    // If the parent widget has been destroyed, the QPointer gives null and the box opens without a
    // parent.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Erreur de paramétrage"), text, QMessageBox::Ok,
                    m_parentWidget.data());
    box.exec();
}
