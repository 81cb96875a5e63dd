#pragma once

#include <QDialog>

class DownloadBinary;
class QQmlEngine;
class QQuickWidget;
class UpdateDialogController;

// The frameless, application-modal update dialog: the scene
// "qrc:/qml/Autoupdate/qml/UpdateDialog.qml" over its controller. It cannot
// be closed while a download runs or after the installer was launched.
class UpdateDialog : public QDialog
{
    Q_OBJECT
public:
    UpdateDialog(DownloadBinary *checker, QWidget *parent);
    ~UpdateDialog() override;

    UpdateDialogController *controller() const { return m_controller; }
    QQuickWidget *view() const { return m_view; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void quit();

    QQmlEngine *m_engine = nullptr;
    QQuickWidget *m_view = nullptr;
    UpdateDialogController *m_controller = nullptr;
};
