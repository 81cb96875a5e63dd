/*
 * Builds the modal folder chooser and carries it from opening to the accepted result. The
 * constructor only schedules the loading of the package list, so the URL, loader and probe have to
 * be set before control returns to the event loop. Until optionsBecameReady reports that the list
 * has settled, m_ready keeps the accept button off. A chosen folder then passes through
 * onFolderChosen() to accept(), which waits for the packages if integration is checked, fills
 * m_result and closes the dialog. A refused attempt brings the chooser back and leaves the dialog
 * open.
 */
#include "exportwithoptionsdialog.h"

#include "homesidebardelegate.h"
#include "mediaroots.h"
#include "http_singleton.h"
#include "logger.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
ExportWithOptionsDialog::WarningPresenter &warning_presenter()
{
    // One presenter is shared by all dialogs. It starts empty, and warn() then opens a real
    // message box.
    static ExportWithOptionsDialog::WarningPresenter presenter;
    return presenter;
}
const char *kLastDirKey = "export/lastDir";
const char *kGeometryKey = "export/geometry";
}

void ExportWithOptionsDialog::setMountRoots(const QStringList &roots)
{
    MediaRoots::setRoots(roots);
}

void ExportWithOptionsDialog::setWarningPresenter(WarningPresenter presenter)
{
    warning_presenter() = std::move(presenter);
}

void ExportWithOptionsDialog::setClientVersion(const QString &version)
{
    m_clientVersion = version;
}

ExportWithOptionsDialog::ExportWithOptionsDialog(QWidget *parent)
    : QDialog(parent), m_clientVersion(Http_singleton::app_version())
{
    setWindowTitle(QStringLiteral("Exporter — Choisir un dossier et des options"));
    setModal(true);
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(12, 12, 12, 12);
    mainLayout->setSpacing(10);

    // The folder chooser, embedded as a plain widget.
    m_chooser = new QFileDialog(this, QString(), QString(), QString());
    // The native dialog has no Qt child widgets; the button box, the file name field and the
    // sidebar used below exist only in Qt's own dialog.
    m_chooser->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    m_chooser->setWindowFlags(Qt::Widget);
    m_chooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_chooser->setFileMode(QFileDialog::Directory);
    m_chooser->setAcceptMode(QFileDialog::AcceptOpen);
    m_chooser->setLabelText(QFileDialog::Accept, QStringLiteral("Choisir ce dossier"));
    m_chooser->setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    if (auto *box = m_chooser->findChild<QDialogButtonBox *>()) {
        // Which standard button is present depends on the accept mode. If neither is found,
        // m_acceptButton stays null and setAcceptEnabled() does nothing.
        m_acceptButton = box->button(QDialogButtonBox::Open);
        if (!m_acceptButton)
            m_acceptButton = box->button(QDialogButtonBox::Save);
    }
    setAcceptEnabled(false);

    // Start folder: the last one chosen, else the download folder, else home;
    // a remembered folder that is gone leads home.
    QString start = QSettings().value(QLatin1String(kLastDirKey)).toString();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    m_chooser->setDirectory(start);
    refreshSidebar();
    styleSidebar();
    startMediaWatch();

    auto *optionsRow = new QHBoxLayout;
    m_optionsButton = new QToolButton(this);
    m_optionsButton->setText(QStringLiteral("Options…"));
    m_optionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_optionsButton->setCheckable(true);
    m_optionsButton->setChecked(false);
    m_optionsButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    optionsRow->addWidget(m_optionsButton);
    optionsRow->addStretch();

    m_optionsGroup = new QGroupBox(QStringLiteral("Logiciel d'exploitation"), this);
    auto *groupLayout = new QVBoxLayout(m_optionsGroup);
    groupLayout->setContentsMargins(10, 10, 10, 10);
    groupLayout->setSpacing(8);
    m_optionsScroll = new QScrollArea(this);
    m_optionsScroll->setWidgetResizable(true);
    m_optionsContainer = new QWidget;
    m_optionsLayout = new QVBoxLayout(m_optionsContainer);
    m_optionsLayout->setContentsMargins(0, 0, 0, 0);
    m_optionsLayout->setSpacing(6);
    m_loadingLabel = new QLabel(QStringLiteral("Chargement des options…"), m_optionsContainer);
    m_loadingLabel->hide();
    m_optionsLayout->addWidget(m_loadingLabel);
    // The stretch must stay the last item, since insertOptionWidget() places new widgets just
    // before it.
    m_optionsLayout->addStretch();
    m_optionsScroll->setWidget(m_optionsContainer);
    groupLayout->addWidget(m_optionsScroll);
    m_optionsGroup->hide();

    mainLayout->addWidget(m_chooser, 1);
    mainLayout->addLayout(optionsRow, 0);
    mainLayout->addWidget(m_optionsGroup, 0);
    setMinimumSize(800, 520);

    m_integrateOs = new QCheckBox(QStringLiteral("Intégration du logiciel d’exploitation"), this);
    m_integrateOs->setChecked(false);
    m_integrateOs->setEnabled(false);
    // Positions 1, 2 and 3 put the check box, the status text and the retry button between the
    // chooser at 0 and the options row, which moves down to 4.
    mainLayout->insertWidget(1, m_integrateOs);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->hide();
    mainLayout->insertWidget(2, m_statusLabel);
    m_retryButton = new QPushButton(QStringLiteral("Réessayer"), this);
    m_retryButton->setAutoDefault(false);
    m_retryButton->hide();
    mainLayout->insertWidget(3, m_retryButton);

    m_optionsButton->setEnabled(false);

    connect(m_retryButton, &QPushButton::clicked, this, &ExportWithOptionsDialog::onRetryClicked);
    connect(m_integrateOs, &QCheckBox::toggled, this, &ExportWithOptionsDialog::onIntegrateOsToggled);
    // The zero delay lets the caller finish its set-up calls first, including
    // setOptionsEnabled(false), which stops this load. The slot is called directly, so loading
    // begins although the box is still unchecked.
    QTimer::singleShot(0, this, [this] {
        if (m_optionsEnabled)
            onIntegrateOsToggled(true);
    });
    m_network = new QNetworkAccessManager(this);
    connect(m_network, &QNetworkAccessManager::finished, this, &ExportWithOptionsDialog::onNetworkFinished);
    connect(m_optionsButton, &QToolButton::toggled, this, &ExportWithOptionsDialog::onOptionsToggled);
    // Accepting the embedded chooser does not accept this dialog; onFolderChosen() decides that.
    // Rejecting it does close the dialog.
    connect(m_chooser, &QFileDialog::accepted, this, &ExportWithOptionsDialog::onFolderChosen);
    connect(m_chooser, &QFileDialog::rejected, this, &QDialog::reject);

    restoreGeometry(QSettings().value(QLatin1String(kGeometryKey)).toByteArray());
    // The finished signal follows both accept and reject, so the geometry is also remembered after
    // a cancelled dialog.
    connect(this, &QDialog::finished, this, [this] { QSettings().setValue(QLatin1String(kGeometryKey), saveGeometry()); });

    // The signal's bool is ignored on purpose of the rule "settled": a failed load also frees the
    // button, so that a folder can be chosen without packages.
    connect(this, &ExportWithOptionsDialog::optionsBecameReady, this, [this] {
        m_ready = true;
        setAcceptEnabled(true);
    });
    // The chooser enables its own button again when the selection or the
    // folder changes; keep it off until the list has settled.
    const auto holdBack = [this] {
        if (m_ready)
            return;
        setAcceptEnabled(false);
        // The second switch-off runs after the chooser has finished handling the change, in case
        // it enables the button after this slot. The flag is tested again because the list may
        // have settled in between.
        QTimer::singleShot(0, this, [this] {
            if (!m_ready)
                setAcceptEnabled(false);
        });
    };
    connect(m_chooser, &QFileDialog::currentChanged, this, holdBack);
    connect(m_chooser, &QFileDialog::directoryEntered, this, holdBack);
    if (auto *edit = m_chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textChanged, this, holdBack);
}

ExportWithOptionsDialog::~ExportWithOptionsDialog()
{
    // A probe still running on the thread pool shares ownership of the flag, so it can read it
    // after the dialog is gone. The pointer is null if no probe was ever started.
    if (m_cancelled)
        m_cancelled->store(true);
    m_probe = nullptr;
    m_loader = nullptr;
    m_optionBoxes.clear();
}

void ExportWithOptionsDialog::setOptionsUrl(const QUrl &url)
{
    m_optionsUrl = url;
}

void ExportWithOptionsDialog::setOptionsLoader(OptionsLoader loader)
{
    m_loader = std::move(loader);
}

void ExportWithOptionsDialog::setFallbackProbe(FallbackProbe probe)
{
    m_probe = std::move(probe);
}

// Switching the options off also makes the dialog ready at once, without optionsBecameReady,
// because there is no list to wait for. Passing true only sets the flag; it does not show the
// hidden widgets again.
void ExportWithOptionsDialog::setOptionsEnabled(bool enabled)
{
    m_optionsEnabled = enabled;
    if (enabled)
        return;
    m_integrateOs->setChecked(false);
    m_integrateOs->hide();
    m_optionsButton->hide();
    m_statusLabel->hide();
    m_retryButton->hide();
    m_ready = true;
    setAcceptEnabled(true);
}

void ExportWithOptionsDialog::setDirectory(const QString &directory)
{
    // An empty path keeps the start folder that the constructor chose.
    if (directory.isEmpty())
        return;
    m_chooser->setDirectory(directory);
    refreshSidebar();
}

ExportWithOptionsDialog::Result ExportWithOptionsDialog::result() const
{
    return m_result;
}

QString ExportWithOptionsDialog::selectedDirectory() const
{
    return m_result.directory;
}

QStringList ExportWithOptionsDialog::selectedOptions() const
{
    return m_result.options;
}

ExportWithOptionsDialog::DownloadList ExportWithOptionsDialog::selectedDownloads() const
{
    return m_result.downloads;
}

// On cancel it returns false and leaves the caller's result as it was. On accept the result is
// moved out, as the dialog is destroyed on return.
bool ExportWithOptionsDialog::runModal(QWidget *parent, Result &result)
{
    ExportWithOptionsDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    result = std::move(dialog.m_result);
    return true;
}

QList<QUrl> ExportWithOptionsDialog::sidebarUrls() const
{
    return MediaRoots::sidebarUrls();
}

void ExportWithOptionsDialog::refreshSidebar()
{
    m_chooser->setSidebarUrls(sidebarUrls());
}

void ExportWithOptionsDialog::startMediaWatch()
{
    // The watcher is created and connected once, so calling this again does not refresh the
    // sidebar twice for one change.
    if (!m_mediaWatcher) {
        m_mediaWatcher = new QFileSystemWatcher(this);
        connect(m_mediaWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { refreshSidebar(); });
    }
    MediaRoots::watch(m_mediaWatcher);
}

void ExportWithOptionsDialog::styleSidebar()
{
    HomeSidebarDelegate::install(m_chooser, m_chooser->sidebarUrls().size());
}

int ExportWithOptionsDialog::fittedOptionsHeight(int dialogHeight, int listHeight)
{
    // The 140 is a floor for the limit, not for the result. A dialog of 800 gives a limit of 360,
    // so a list of 500 gets 360 and a list of 200 keeps 200. A dialog of 300 would give 135,
    // raised to 140, yet a list of 60 still gets 60.
    const int limit = std::max(140, static_cast<int>(dialogHeight * 0.45));
    return std::min(listHeight, limit);
}

void ExportWithOptionsDialog::fitOptionsArea()
{
    // A hidden group is not measured, so the group has to be made visible before this is called.
    if (!m_optionsGroup || !m_optionsGroup->isVisible() || !m_optionsScroll)
        return;
    m_optionsContainer->adjustSize();
    const int target = fittedOptionsHeight(height(), m_optionsContainer->sizeHint().height());
    // resizeEvent() comes here on each resize, so an unchanged height returns before the layout is
    // touched.
    if (target == m_optionsScroll->height())
        return;
    m_optionsScroll->setFixedHeight(target);
    m_optionsScroll->updateGeometry();
    m_optionsGroup->updateGeometry();
    layout()->activate();
}

void ExportWithOptionsDialog::fitOptionsAreaLater()
{
    // Fits again on the next turn of the event loop, when layout events still pending after a
    // change to the list have had a chance to run. The timer is tied to the dialog and lapses with
    // it.
    QTimer::singleShot(0, this, [this] { fitOptionsArea(); });
}

void ExportWithOptionsDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitOptionsArea();
}

void ExportWithOptionsDialog::onToggleOptions(bool expanded)
{
    // Opening the area starts a load only if none is finished or running, so opening and closing
    // it repeatedly does not repeat the request.
    if (expanded && !m_loaded && !m_loading)
        startLoadingOptions();
}

void ExportWithOptionsDialog::onOptionsToggled(bool expanded)
{
    onToggleOptions(expanded);
    // Visibility changes before the fit, because fitOptionsArea() returns at once for a hidden
    // group.
    m_optionsGroup->setVisible(expanded);
    m_optionsButton->setIcon(style()->standardIcon(expanded ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
    if (expanded) {
        fitOptionsArea();
        fitOptionsAreaLater();
    }
}

void ExportWithOptionsDialog::showChooserAgain()
{
    // The chooser hides itself when it is accepted, so each refusal has to show it again or the
    // dialog would be left without its folder view.
    m_chooser->show();
}

void ExportWithOptionsDialog::onFolderChosen()
{
    if (!m_ready) {
        showChooserAgain();
        return;
    }
    const QStringList files = m_chooser->selectedFiles();
    if (files.isEmpty() || files.first().trimmed().isEmpty()) {
        showChooserAgain();
        return;
    }
    // The folder must be stored before accept(), which refuses an empty one. It is also remembered
    // for next time here, even if accept() then refuses for lack of packages.
    m_result.directory = QDir::cleanPath(files.first());
    QSettings().setValue(QLatin1String(kLastDirKey), m_result.directory);
    accept();
}

void ExportWithOptionsDialog::warn(const QString &text)
{
    const QString title = QStringLiteral("Téléchargement");
    if (warning_presenter()) {
        warning_presenter()(this, title, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    // Plain text keeps markup in the message from being interpreted.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ExportWithOptionsDialog::accept()
{
    // Without a chosen folder there is nothing to hand back.
    if (!m_ready || m_result.directory.isEmpty()) {
        showChooserAgain();
        return;
    }
    // With integration checked, the dialog closes only with at least one package in the result.
    // Without it, the list is not waited for and the folder alone is enough.
    if (m_integrateOs && m_integrateOs->isChecked()) {
        if (!waitForOptions()) {
            warn(QStringLiteral("Impossible de récupérer la liste des logiciels."));
            showChooserAgain();
            return;
        }
        // Runs before the collection so that a package is checked if the user has none checked;
        // the emptiness test below then fails only if there is no package to check.
        ensureOsPreselection();
        collectResult();
        if (m_result.downloads.isEmpty()) {
            warn(QStringLiteral("Aucun logiciel n’a pu être sélectionné."));
            showChooserAgain();
            return;
        }
    } else {
        collectResult();
    }
    QDialog::accept();
}

void ExportWithOptionsDialog::collectResult()
{
    // An earlier attempt may have been refused after filling these lists, so they are emptied
    // first. The folder is left alone.
    m_result.options.clear();
    m_result.downloads.clear();
    m_result.integrateOs = m_integrateOs && m_integrateOs->isChecked();
    for (QCheckBox *box : std::as_const(m_optionBoxes)) {
        if (!box->isChecked())
            continue;
        const QUrl url = box->property("url").toUrl();
        // A valid URL property marks a package box. Boxes made from plain texts have no such
        // property and are returned by their text.
        if (url.isValid()) {
            m_result.downloads.append({url, box->property("name").toString(), box->property("arch").toString(),
                                       box->property("sha256").toString(), box->property("os").toString()});
        } else {
            QString text = box->text();
            // Undoes the doubling done for display: a box text of "A && B" is returned as "A & B".
            m_result.options.append(text.replace(QLatin1String("&&"), QLatin1String("&")));
        }
    }
}

bool ExportWithOptionsDialog::waitForOptions()
{
    if (m_loaded)
        return true;
    bool settled = false;
    bool ok = false;
    QEventLoop loop;
    // Connected before the load starts, because a receiver of requestOptionsLoad may answer
    // directly through setAvailableOptions(). The signal then comes before the loop runs, where
    // quit() has no effect, so "settled" is what keeps exec() from waiting for a signal already
    // gone.
    const auto ready = connect(this, &ExportWithOptionsDialog::optionsBecameReady, &loop, [&](bool value) {
        settled = true;
        ok = value;
        loop.quit();
    });
    // Closing the dialog also ends the wait; "ok" is then still false and the caller sees a
    // failure.
    const auto closed = connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    if (!m_loading)
        startLoadingOptions();
    if (!settled)
        loop.exec();
    disconnect(ready);
    disconnect(closed);
    return ok && m_loaded;
}

void ExportWithOptionsDialog::setAcceptEnabled(bool enabled)
{
    if (m_acceptButton)
        m_acceptButton->setEnabled(enabled);
}

void ExportWithOptionsDialog::setLoading(bool loading)
{
    // The flag and the label change together, so the label shows exactly while a load counts as
    // running.
    m_loading = loading;
    m_loadingLabel->setVisible(loading);
}

void ExportWithOptionsDialog::setOsIntegrationAvailable(bool available)
{
    m_osIntegrationAvailable = available;
    // If this changes the check state, onIntegrateOsToggled() runs at once: checking preselects a
    // package, unchecking clears the package boxes. Callers passing true must therefore have
    // filled the list and set m_loaded, or the slot would start another load.
    m_integrateOs->setChecked(available);
    m_integrateOs->setEnabled(available);
    // Unchecking the button also hides the options area through onOptionsToggled(), so it is not
    // left open behind a disabled button.
    if (!available && m_optionsButton->isChecked())
        m_optionsButton->setChecked(false);
    m_optionsButton->setEnabled(available);
}
