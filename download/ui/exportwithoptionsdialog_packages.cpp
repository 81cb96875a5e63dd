// The package list of the export options dialog: where it comes from, how the
// packages are named, grouped and shown, and which one is checked by itself.
#include "exportwithoptionsdialog.h"

#include "logger.h"
#include "maskquery.h"
#include "packagelistreply.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {
// Server texts on check boxes: an ampersand is a character, not a mnemonic.
QString plainButtonText(QString text)
{
    // For example "A & B" becomes "A && B", which Qt draws as "A & B"; collectResult() reverses
    // this for plain options.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

template<typename Task>
QFuture<ExportWithOptionsDialog::DownloadList> runGuarded(Task task)
{
    // The task is copied into the thread's function. An exception becomes an empty list, so a
    // failing loader is treated like one that found nothing; otherwise the future would rethrow it
    // when the GUI thread asks for the result.
    return QtConcurrent::run([task]() -> ExportWithOptionsDialog::DownloadList {
        try {
            return task();
        } catch (...) {
            return {};
        }
    });
}
}

void ExportWithOptionsDialog::startLoadingOptions()
{
    m_loaded = false;
    setLoading(true);
    setAcceptEnabled(false);
    // The sources are tried in a fixed order: a valid URL wins over the loader, and the loader
    // over the signal. The network branch ends in onNetworkFinished().
    if (m_optionsUrl.isValid()) {
        QNetworkRequest request(m_optionsUrl);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ExportWithOptionsDialog/1.0"));
        m_network->get(request);
        return;
    }
    if (!m_loader) {
        setOsIntegrationAvailable(false);
        // With neither URL nor loader, the list has to come from outside. The load counts as
        // running until setAvailableOptions() delivers it, which a directly connected receiver may
        // do before emit returns.
        emit requestOptionsLoad();
        return;
    }
    m_statusLabel->setText(QStringLiteral("Logiciel d'exploitation : récupération de la liste…"));
    m_statusLabel->show();
    if (!m_primaryWatcher) {
        m_primaryWatcher = new QFutureWatcher<DownloadList>(this);
        connect(m_primaryWatcher, &QFutureWatcher<DownloadList>::finished, this,
                &ExportWithOptionsDialog::onLoaderFinished);
    }
    // The thread works on its own copy, so m_loader can be replaced, or cleared by the destructor,
    // while the task runs.
    const OptionsLoader loader = m_loader;
    m_primaryWatcher->setFuture(runGuarded([loader] { return loader(); }));
}

void ExportWithOptionsDialog::onLoaderFinished()
{
    QFutureWatcher<DownloadList> *watcher = m_primaryWatcher;
    if (!watcher)
        return;
    // A future without a result, such as a cancelled one, is read as an empty list, since result()
    // needs one to be there.
    const DownloadList list = watcher->future().resultCount() > 0 ? watcher->result() : DownloadList();
    setLoading(false);
    // Set before setOsIntegrationAvailable(), whose check box signal would otherwise find nothing
    // loaded and start over.
    m_loaded = true;
    // The watcher is still emitting its signal here, so it is deleted later. Clearing the pointer
    // lets the next load create a new one.
    watcher->deleteLater();
    m_primaryWatcher = nullptr;
    // An empty list is not final while there is a probe to ask. This path does not emit
    // optionsBecameReady, so the dialog stays held back until onFallbackFinished().
    if (list.isEmpty() && m_probe) {
        setOsIntegrationAvailable(false);
        startFallbackProbe();
        return;
    }
    m_statusLabel->hide();
    populateDownloadOptions(list);
    setOsIntegrationAvailable(!list.isEmpty());
    emit optionsBecameReady(!list.isEmpty());
    // If the check box was already checked, setOsIntegrationAvailable() caused no toggled signal,
    // so the new boxes still need their preselection. If it was just checked, this picks the same
    // box again and changes nothing.
    if (m_integrateOs->isChecked())
        preselectOsOption();
    fitOptionsArea();
    fitOptionsAreaLater();
}

void ExportWithOptionsDialog::startFallbackProbe()
{
    // A non-null watcher means that a probe is running, so a second one is not started beside it.
    if (!m_probe || m_fallbackWatcher)
        return;
    m_retryButton->hide();
    m_statusLabel->setText(QStringLiteral("Logiciel d'exploitation : vérification d'une source alternative…"));
    m_statusLabel->show();
    m_fallbackWatcher = new QFutureWatcher<DownloadList>(this);
    connect(m_fallbackWatcher, &QFutureWatcher<DownloadList>::finished, this,
            &ExportWithOptionsDialog::onFallbackFinished);
    // The flag is created once and reused by later retries. Only the dialog's destructor raises
    // it, so a retry starts with it still false.
    if (!m_cancelled)
        m_cancelled = std::make_shared<std::atomic_bool>(false);
    const FallbackProbe probe = m_probe;
    const std::shared_ptr<std::atomic_bool> flag = m_cancelled;
    m_fallbackWatcher->setFuture(runGuarded([probe, flag] { return probe(CancelFlag(flag)); }));
}

void ExportWithOptionsDialog::onFallbackFinished()
{
    QFutureWatcher<DownloadList> *watcher = m_fallbackWatcher;
    if (!watcher)
        return;
    const DownloadList list = watcher->future().resultCount() > 0 ? watcher->result() : DownloadList();
    watcher->deleteLater();
    m_fallbackWatcher = nullptr;
    // m_loaded is already true here, set by onLoaderFinished() before it started the probe, so
    // checking the integration box goes straight to the preselection.
    if (!list.isEmpty()) {
        m_statusLabel->hide();
        populateDownloadOptions(list);
        setOsIntegrationAvailable(true);
        emit optionsBecameReady(true);
        if (m_integrateOs->isChecked())
            preselectOsOption();
        fitOptionsArea();
        fitOptionsAreaLater();
        return;
    }
    m_statusLabel->setText(QStringLiteral("Logiciel d'exploitation indisponible (serveur injoignable)."));
    m_statusLabel->show();
    m_retryButton->show();
    // A failed probe settles the list too: the folder can now be accepted without packages, while
    // the retry button stays available.
    emit optionsBecameReady(false);
}

void ExportWithOptionsDialog::onRetryClicked()
{
    m_retryButton->hide();
    // Takes back the settled state, so the accept button stays off until the new probe ends and
    // emits optionsBecameReady again.
    m_ready = false;
    setAcceptEnabled(false);
    startFallbackProbe();
}

void ExportWithOptionsDialog::onNetworkFinished(QNetworkReply *reply)
{
    logText("[INFO] EXPORT DIALOG :: network request finished");
    if (!reply)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        setLoading(false);
        buildOptionCheckboxes({QStringLiteral("⚠ Erreur de chargement (%1)").arg(reply->errorString())});
        // The reply belongs to the receiver of the finished signal. It is deleted later because it
        // may still be in use while its signal is being handled.
        reply->deleteLater();
        m_loaded = true;
        emit optionsBecameReady(false);
        fitOptionsArea();
        fitOptionsAreaLater();
        return;
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();

    const PackageListReply answer = PackageListReply::read(body);
    QStringList plain = answer.plain;
    DownloadList packages;
    for (const PackageListReply::Entry &entry : answer.entries) {
        const SelectedDownload package{entry.url, entry.name, entry.arch, entry.sha256, entry.os};
        // Logged before the URL test, so a dropped entry still leaves a trace. The URL text goes
        // through maskQuery() first.
        logLine(QStringLiteral("[INFO] EXPORT DIALOG :: network request finished :: ") + package.name
                + QStringLiteral(" :: ") + maskQuery(entry.url_text));
        // An entry without a valid URL cannot be downloaded and gets no box. If no entry is left,
        // the answer is handled like one without packages.
        if (package.url.isValid())
            packages.append(package);
    }
    setLoading(false);
    // Packages take precedence: the plain texts are shown only when there is no usable package.
    // m_loaded is set before integration is made available, for the reason that the check box slot
    // reads it.
    if (!packages.isEmpty()) {
        populateDownloadOptions(packages);
        m_loaded = true;
        setOsIntegrationAvailable(true);
        emit optionsBecameReady(true);
        if (m_integrateOs->isChecked())
            preselectOsOption();
    } else {
        if (plain.isEmpty())
            plain.append(QStringLiteral("Aucune option disponible"));
        buildOptionCheckboxes(plain);
        m_loaded = true;
        setOsIntegrationAvailable(false);
        emit optionsBecameReady(false);
    }
    fitOptionsArea();
    fitOptionsAreaLater();
}

void ExportWithOptionsDialog::setAvailableOptions(QStringList options)
{
    setLoading(false);
    buildOptionCheckboxes(options);
    m_loaded = true;
    // An empty list still settles the dialog, but reports failure to waitForOptions().
    emit optionsBecameReady(!options.isEmpty());
    fitOptionsArea();
    fitOptionsAreaLater();
}

void ExportWithOptionsDialog::clearOptionBoxes()
{
    for (QCheckBox *box : std::as_const(m_optionBoxes))
        box->deleteLater();
    // The boxes live on until the event loop deletes them, but the list is emptied at once so that
    // collecting and preselecting no longer see them.
    m_optionBoxes.clear();
}

void ExportWithOptionsDialog::insertOptionWidget(QWidget *widget)
{
    // The last item is the stretch. With only the loading label and the stretch the count is 2, so
    // the first widget goes in at 1, the next at 2, and the order of the calls is kept.
    m_optionsLayout->insertWidget(m_optionsLayout->count() - 1, widget);
}

void ExportWithOptionsDialog::buildOptionCheckboxes(const QStringList &texts)
{
    clearOptionBoxes();
    if (texts.isEmpty()) {
        auto *label = new QLabel(QStringLiteral("Aucune option à afficher."), m_optionsContainer);
        insertOptionWidget(label);
        return;
    }
    for (const QString &text : texts) {
        auto *box = new QCheckBox(plainButtonText(text), m_optionsContainer);
        // No URL property is set, so collectResult() returns a checked box as text, and the
        // preselection passes it over.
        box->setProperty("isDownload", false);
        insertOptionWidget(box);
        m_optionBoxes.append(box);
    }
    fitOptionsAreaLater();
}

void ExportWithOptionsDialog::addPackageBox(const SelectedDownload &package)
{
    // The label is shortened for display only; the properties keep the package's own name, URL and
    // checksum, from which collectResult() rebuilds the download.
    auto *box = new QCheckBox(plainButtonText(packageDisplayName(package.name)), m_optionsContainer);
    box->setProperty("isDownload", true);
    box->setProperty("url", package.url);
    box->setProperty("name", package.name);
    box->setProperty("arch", package.arch);
    box->setProperty("sha256", package.sha256);
    // Stores the derived platform instead of the raw field, so a package sent without a system
    // still has one to compare in preselectOsOption().
    box->setProperty("os", platformLabel(package));
    box->setProperty("lts", ltsNumber(package.name));
    insertOptionWidget(box);
    m_optionBoxes.append(box);
}

void ExportWithOptionsDialog::populateDownloadOptions(const DownloadList &packages)
{
    clearOptionBoxes();
    if (packages.isEmpty()) {
        auto *label = new QLabel(QStringLiteral("Aucune URL de téléchargement disponible."), m_optionsContainer);
        insertOptionWidget(label);
        return;
    }
    QHash<QString, DownloadList> groups;
    for (const SelectedDownload &package : packages)
        groups[platformLabel(package)].append(package);

    static const QStringList order{QStringLiteral("Windows"), QStringLiteral("MacOS"), QStringLiteral("Linux"),
                                   QStringLiteral("Android"), QStringLiteral("iOS"), QStringLiteral("Autre")};
    bool shown = false;
    for (const QString &platform : order) {
        const auto it = groups.constFind(platform);
        if (it == groups.constEnd())
            continue;
        // The line is drawn only ahead of a second or later group, so the list neither starts nor
        // ends with one.
        if (shown) {
            auto *line = new QFrame(m_optionsContainer);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            insertOptionWidget(line);
        }
        shown = true;
        auto *heading = new QLabel(platform, m_optionsContainer);
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setWeight(QFont::Bold);
        heading->setFont(font);
        insertOptionWidget(heading);
        DownloadList sorted = it.value();
        // Sorts by architecture, then by name, both without regard to case. Packages equal in both
        // keep the order in which they arrived.
        std::stable_sort(sorted.begin(), sorted.end(), [](const SelectedDownload &a, const SelectedDownload &b) {
            const int byArch = a.arch.compare(b.arch, Qt::CaseInsensitive);
            if (byArch != 0)
                return byArch < 0;
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        for (const SelectedDownload &package : std::as_const(sorted))
            addPackageBox(package);
    }
    // Reached when no label matches a heading exactly. The lookup is case-sensitive, so if the
    // single package says "linux" it is listed here without a heading.
    if (!shown) {
        for (const SelectedDownload &package : packages)
            addPackageBox(package);
    }
    fitOptionsArea();
    fitOptionsAreaLater();
}

QString ExportWithOptionsDialog::platformLabel(const SelectedDownload &package)
{
    // A system given with the package is returned unchanged, spaces included, and is not matched
    // against the table.
    if (!package.os.trimmed().isEmpty())
        return package.os;
    const QString search =
        (package.name + QLatin1Char(' ') + package.arch + QLatin1Char(' ') + package.url.toString()).toLower();
    static const QList<QPair<QString, QStringList>> rows{
        {QStringLiteral("Windows"), {"windows", ".exe", ".msi"}},
        {QStringLiteral("MacOS"), {"mac", "macos", "darwin", "osx", ".dmg", ".pkg"}},
        {QStringLiteral("Linux"), {"linux", ".appimage", ".deb", ".rpm", ".tar.gz", ".tar.xz", "glibc", "musl"}},
        {QStringLiteral("Android"), {"android", ".apk"}},
        {QStringLiteral("iOS"), {"ios", "iphone", ".ipa"}},
    };
    // The first row with a matching word wins, so the order of the rows matters:
    // "tool-macos.tar.gz" contains both "mac" and ".tar.gz" and is labelled MacOS, because that
    // row comes before Linux. The words are lower case, like the search text.
    for (const auto &row : rows) {
        for (const QString &word : row.second) {
            if (search.contains(word))
                return row.first;
        }
    }
    return QStringLiteral("Autre");
}

int ExportWithOptionsDialog::ltsNumber(const QString &text)
{
    // Takes the first two digits standing directly before "LTS" in either case: "tool_1.2.3_24lts"
    // gives 24. Text without such a tag gives -1.
    static const QRegularExpression pattern(QStringLiteral("(\\d{2})LTS"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Shortens a file name to product, version and tags. "my-tool_1.2.3_24lts_windows_x64_setup.exe"
// loses ".exe" and is split at dashes and underscores; "1.2.3" is the version, "MY TOOL" the
// product before it, and the pieces after it leave only the LTS tag, giving "MY TOOL 1.2.3 24LTS".
QString ExportWithOptionsDialog::packageDisplayName(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot >= 0 ? fileName.left(dot) : fileName;
    if (base.isEmpty())
        base = fileName;
    if (base.isEmpty())
        return fileName;

    QString joined = base;
    joined.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList pieces = joined.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return base;
    // A piece must match as a whole: three numbers, optionally followed by ".DEV" and twelve
    // digits. "1.2" is not a version.
    static const QRegularExpression version(QStringLiteral("^(?:\\d+\\.\\d+\\.\\d+(?:\\.DEV\\d{12})?)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lts(QStringLiteral("^\\d{2}LTS$"), QRegularExpression::CaseInsensitiveOption);
    int at = -1;
    for (int i = 0; i < pieces.size(); ++i) {
        if (version.match(pieces.at(i)).hasMatch()) {
            at = i;
            break;
        }
    }
    // Without a version there is no telling where the product name ends, so the name without its
    // last extension is used, with its dashes intact.
    if (at < 0)
        return base;

    const QString product = pieces.mid(0, at).join(QLatin1Char(' ')).trimmed().toUpper();
    static const QStringList ignored{"MACOS", "WINDOWS", "WINSETUP", "UNIX",  "LINUX",    "X64",
                                     "X86_64", "AMD64",  "64BITS",  "SETUP", "INSTALLER"};
    QString ltsTag;
    bool standalone = false;
    bool launcher = false;
    for (int i = at + 1; i < pieces.size(); ++i) {
        const QString piece = pieces.at(i).toUpper();
        if (ignored.contains(piece))
            continue;
        if (lts.match(piece).hasMatch()) {
            // Only the first LTS tag is kept. Pieces that match nothing here are dropped from the
            // label, just like the ignored ones.
            if (ltsTag.isEmpty())
                ltsTag = piece;
        } else if (piece == QLatin1String("STANDALONE")) {
            standalone = true;
        } else if (piece == QLatin1String("LAUNCHER")) {
            launcher = true;
        }
    }
    QString label;
    if (!product.isEmpty())
        label = product + QLatin1Char(' ');
    label += pieces.at(at);
    if (!ltsTag.isEmpty())
        label += QLatin1Char(' ') + ltsTag;
    if (standalone)
        label += QStringLiteral(" STANDALONE");
    if (launcher)
        label += QStringLiteral(" LAUNCHER");
    return label;
}

QString ExportWithOptionsDialog::displayNameForUrl(const QUrl &url)
{
    // The path leaves out the query, and it is decoded first: "/files/my%20tool.exe?x=1" gives "my
    // tool".
    return packageDisplayName(QFileInfo(url.path(QUrl::FullyDecoded)).fileName());
}

// Checks one package box: the first Linux package with the client's LTS number, else the first
// Linux package, else the first package of all. With a client at 24 and boxes for Linux 22, Linux
// 24 and Windows 24, the second is checked; with no LTS number in the client version, the first.
// Boxes that are already checked are not cleared.
void ExportWithOptionsDialog::preselectOsOption()
{
    const QString own = QStringLiteral("Linux");
    const int ownLts = ltsNumber(m_clientVersion);
    QCheckBox *first = nullptr;
    QCheckBox *systemMatch = nullptr;
    for (QCheckBox *box : std::as_const(m_optionBoxes)) {
        if (!box->property("isDownload").toBool())
            continue;
        if (!first)
            first = box;
        QString os = box->property("os").toString();
        if (os.isEmpty()) {
            const QString arch = box->property("arch").toString();
            if (arch.startsWith(QLatin1String("Windows"), Qt::CaseInsensitive))
                os = QStringLiteral("Windows");
            else if (arch.startsWith(QLatin1String("Macos"), Qt::CaseInsensitive))
                os = QStringLiteral("Macos");
            else if (arch.startsWith(QLatin1String("linux"), Qt::CaseInsensitive))
                os = QStringLiteral("Linux");
        }
        if (os.compare(own, Qt::CaseInsensitive) != 0)
            continue;
        // Both numbers are -1 when the tag is missing; the test for a positive number keeps two
        // missing tags from counting as a match.
        if (ownLts > 0 && ownLts == box->property("lts").toInt()) {
            box->setChecked(true);
            logLine(QStringLiteral("[INFO] EXPORT DIALOG :: preselect OS option :: check perfect match :: ")
                    + box->property("name").toString());
            return;
        }
        if (!systemMatch)
            systemMatch = box;
    }
    if (systemMatch) {
        logLine(QStringLiteral("[INFO] EXPORT DIALOG :: preselect OS option :: check only match :: ")
                + systemMatch->property("name").toString());
        systemMatch->setChecked(true);
    } else if (first) {
        first->setChecked(true);
    }
}

void ExportWithOptionsDialog::ensureOsPreselection()
{
    // A package the user has already checked is respected; the automatic choice only fills a gap.
    for (QCheckBox *box : std::as_const(m_optionBoxes)) {
        if (box->property("isDownload").toBool() && box->isChecked())
            return;
    }
    preselectOsOption();
}

void ExportWithOptionsDialog::onIntegrateOsToggled(bool on)
{
    if (on) {
        if (!m_loaded) {
            // A running load needs nothing here, as its finishing handler preselects once the list
            // is there and the box is checked.
            if (m_loading)
                return;
            startLoadingOptions();
            // The load normally ends later, but a receiver of requestOptionsLoad can deliver the
            // list during the call, in which case the preselection can go on directly.
            if (!m_loaded)
                return;
        }
        preselectOsOption();
        return;
    }
    // Only package boxes are cleared; plain text options keep their state.
    for (QCheckBox *box : std::as_const(m_optionBoxes)) {
        if (box->property("isDownload").toBool())
            box->setChecked(false);
    }
}
