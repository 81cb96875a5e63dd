#include "wzfolderdialog.h"

#include "homesidebardelegate.h"
#include "mediaroots.h"
#include "recordinglayout.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtDebug>

namespace {
WZFolderDialog::OpenHook &open_hook()
{
    static WZFolderDialog::OpenHook hook = nullptr;
    return hook;
}

QString urlsText(const QList<QUrl> &urls)
{
    QStringList parts;
    for (const QUrl &url : urls)
        parts << url.toString();
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}
}

WZFolderDialog::WZFolderDialog(QWidget *parent)
    : QFileDialog(parent), expression(RecordingLayout::root_name_pattern())
{
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    setOption(QFileDialog::DontUseNativeDialog, true);
    setWindowTitle(QStringLiteral("Choisir un dossier"));
    setDirectory(QDir::homePath());

    qInfo().noquote() << "[WZFolderDialog] DontUseNativeDialog="
                             + QString::fromLatin1(testOption(QFileDialog::DontUseNativeDialog) ? "true" : "false");
    qInfo().noquote() << "[WZFolderDialog] sidebar(before)=" + urlsText(sidebarUrls());
    fillSidebar();
    qInfo().noquote() << "[WZFolderDialog] sidebar(after) =" + urlsText(sidebarUrls());

    installSidebarDelegate();
    startMediaWatch();

    for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
        view->viewport()->installEventFilter(this);

    if (auto *box = findChild<QDialogButtonBox *>()) {
        if (QPushButton *open = box->button(QDialogButtonBox::Open)) {
            // Only its clicks: a blanket disconnect would also cut the destroyed() hooks of
            // the button box and the style sheet caches, left holding a dead pointer.
            disconnect(open, &QAbstractButton::clicked, nullptr, nullptr);
            connect(open, &QPushButton::clicked, this, &WZFolderDialog::validateAndAccept);
        }
    }
}

void WZFolderDialog::setOpenHook(OpenHook hook)
{
    open_hook() = hook;
}

QString WZFolderDialog::selectFolderFromDialog(QWidget *parent)
{
    WZFolderDialog dialog(parent);
    if (open_hook())
        open_hook()(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QString WZFolderDialog::selectFolderFromDialog()
{
    return selectFolderFromDialog(nullptr);
}

void WZFolderDialog::validateAndAccept()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    if (expression.match(QFileInfo(files.first()).fileName()).hasMatch()) {
        QFileDialog::accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Dossier invalide"),
                    tr("Seuls les dossiers d'exportation Korvane avec un identifiant valide sont acceptés.")
                        + QStringLiteral("\n\n") + tr("Exemple attendu : korvane_aaaa-bbbb-cccc-dddd"),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("invalidFolderBox"));
    box.exec();
}

void WZFolderDialog::fillSidebar()
{
    setSidebarUrls(MediaRoots::sidebarUrls());
}

void WZFolderDialog::installSidebarDelegate()
{
    if (!HomeSidebarDelegate::install(this))
        qWarning().noquote() << "[WZFolderDialog] Sidebar view not found for delegate";
}

void WZFolderDialog::startMediaWatch()
{
    if (!watcher) {
        watcher = new QFileSystemWatcher(this);
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { fillSidebar(); });
    }
    MediaRoots::watch(watcher);
}

bool WZFolderDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonDblClick)
        return QFileDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *view = widget ? qobject_cast<QAbstractItemView *>(widget->parentWidget()) : nullptr;
    if (!view)
        return QFileDialog::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    QModelIndex index = view->indexAt(mouse->position().toPoint());
    if (!index.isValid())
        return QFileDialog::eventFilter(watched, event);
    const QAbstractItemModel *model = index.model();
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model)) {
        index = proxy->mapToSource(index);
        model = proxy->sourceModel();
    }
    const auto *files = qobject_cast<const QFileSystemModel *>(model);
    if (!files)
        return QFileDialog::eventFilter(watched, event);
    const QFileInfo info(files->filePath(index));
    if (info.exists() && info.isDir() && expression.match(info.fileName()).hasMatch()) {
        selectFile(info.absoluteFilePath());
        QTimer::singleShot(0, this, &WZFolderDialog::validateAndAccept);
        return true;
    }
    return QFileDialog::eventFilter(watched, event);
}
