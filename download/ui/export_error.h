#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// The French texts of the export error codes (ExportOutcome's numbers, as the
// exports' signals carry them), and a box that shows one.
class export_error : public QObject
{
    Q_OBJECT
public:
    explicit export_error(QWidget *parent_widget = nullptr);

    void setParentWidget(QWidget *widget) { m_parentWidget = widget; }
    QWidget *parentWidget() const { return m_parentWidget; }

    // "Erreur inconnue." for a number that names no ExportOutcome.
    static QString error_text(int code);
    // An export that could not be written, with the system's cause.
    static QString write_error_text(const QString &cause);

public slots:
    void error_parse(int code);
    // The same box with a text of its own.
    void show_message(const QString &text);

private:
    QPointer<QWidget> m_parentWidget;
};
