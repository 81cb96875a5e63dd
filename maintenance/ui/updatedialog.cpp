/*
 * Hosts a QML scene in a frameless, translucent dialog and ties its life to the update
 * controller's signals. The constructor builds engine, controller and view in that order, then
 * starts the changelog fetch. Close requests pass through reject(), which can refuse them
 * depending on the controller's state, while a quit request closes by accept() and then ends the
 * application.
 */
#include "updatedialog.h"

#include "logger.h"
#include "updatedialogcontroller.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWidget>
#include <QTimer>
#include <QVBoxLayout>

UpdateDialog::UpdateDialog(DownloadBinary *checker, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(tr("Mise à jour"));
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_engine = new QQmlEngine(this);
    m_engine->addImportPath(QStringLiteral("qrc:/qml/Vivezozu/"));
    m_controller = new UpdateDialogController(checker, this);
    connect(m_controller, &UpdateDialogController::closeRequested, this, &UpdateDialog::reject);
    connect(m_controller, &UpdateDialogController::quitRequested, this, &UpdateDialog::quit);

    m_view = new QQuickWidget(m_engine, this);
    m_view->setResizeMode(QQuickWidget::SizeViewToRootObject);
    m_view->setClearColor(Qt::transparent);
    // Set before setSource, so that updateController is already known when the scene's bindings
    // are first evaluated.
    m_view->rootContext()->setContextProperty(QStringLiteral("updateController"), m_controller);
    m_view->setSource(QUrl(QStringLiteral("qrc:/qml/Autoupdate/qml/UpdateDialog.qml")));
    if (m_view->status() == QQuickWidget::Error) {
        for (const QQmlError &error : m_view->errors())
            logLine(QStringLiteral("[ERROR] UpdateDialog QML :: ") + error.toString());
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);

    m_controller->startChangelogFetch();
}

UpdateDialog::~UpdateDialog()
{
    // The scene goes first, while its controller and engine still exist.
    m_view->setSource(QUrl());
}

void UpdateDialog::reject()
{
    // Escape and window closing arrive here too, not just closeRequested. The two names must match
    // those returned by UpdateDialogController::state().
    const QString state = m_controller->state();
    if (state == QLatin1String("downloading") || state == QLatin1String("success"))
        return;
    QDialog::reject();
}

void UpdateDialog::quit()
{
    // reject() would refuse in the success state, so accept() closes. The quit is queued to run
    // once control is back in the event loop.
    accept();
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

void UpdateDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *parent = parentWidget()) {
        // A 400x300 dialog over a parent frame at (100,100) sized 800x600 lands at (300,250).
        QRect frame = geometry();
        frame.moveCenter(parent->frameGeometry().center());
        move(frame.topLeft());
    }
}
