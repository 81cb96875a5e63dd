#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

#include "detaildialog.h"
class Ui_ReporterWidget;

// The report form: in crash-report mode (a dump path) the user describes
// what happened and sends the dump with the log, or deletes it; in
// log-sending mode (no dump path) the user sends the log with a description.
class ReporterWidget : public QDialog
{
    Q_OBJECT
public:
    ReporterWidget(const QString &dumpFileName = QString(), const QString &dumpPath = QString(),
                   QWidget *parent = nullptr);
    ~ReporterWidget() override;

    Ui_ReporterWidget *ui() const { return m_ui.get(); }
    DetailDialog *detailDialog() const { return m_details; }
    static QString messageBoxStyle();
    // Opens the form, on top and not modal, deleted when closed: the opener
    // the program gives the crash scan (CrashFileChecker::set_report_form).
    static void open_form(const QString &dumpFileName, const QString &dumpPath);

signals:
    void restartCrashedApplication();
    void sendDump();
    void restartCrashedApplicationAndSendDump();
    void emailAdressChanged(QString email);
    void commentChanged(QString comment);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();
    void applyMode();
    void sendReport();
    void discardReport();
    void showDetails();
    void onCommentEdited();
    QString dumpDate() const;

    std::unique_ptr<Ui_ReporterWidget> m_ui;
    QPointer<DetailDialog> m_details;
    bool m_descriptionEdited = false;
    QString m_dumpFileName;
    QString m_dumpPath;
};
