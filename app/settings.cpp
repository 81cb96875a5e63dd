#include "settings.h"

#include "http_singleton.h"
#include "logger.h"
#include "privatefolders.h"
#include "lumora_build_config.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kGlobalGroup[] = "global_favorites";
const char kCurrentKey[] = "global_favorites_current_groupname";
const char kNamesKey[] = "global_favorites_groupnames";
const QString kDefaultSet = QStringLiteral("D\u00e9faut");
}

namespace {

// The store writes its pending changes from the event loop when it is not
// flushed first; this runs just before.
class WriteGuard : public QObject
{
public:
    explicit WriteGuard(std::function<void()> before) : m_before(std::move(before)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            m_before();
        return false;
    }

private:
    std::function<void()> m_before;
};

} // namespace

Settings::Settings()
{
    Http_singleton *context = Http_singleton::instance();
    if (context->is_standalone())
        m_settings = std::make_unique<QSettings>(context->get_external_config_path(), QSettings::IniFormat);
    else
        m_settings = std::make_unique<QSettings>(Http_singleton::product_label(),
                                                 Http_singleton::settings_application_name());
    m_write_guard = std::make_unique<WriteGuard>([this] { secure_store_file(); });
    m_settings->installEventFilter(m_write_guard.get());
    m_current_set = get_global_favorites_current_groupname();
}

Settings::~Settings()
{
    // The handle writes what is pending when it goes.
    secure_store_file();
}

void Settings::sync()
{
    secure_store_file();
    m_settings->sync();
}

void Settings::secure_store_file()
{
    const QString path = m_settings->fileName();
    if (path.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Made only when there is something to write into it.
        if (errno != ENOENT || m_settings->allKeys().isEmpty())
            return;
        make_private_folders(QFileInfo(path).absolutePath());
        const int created = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created >= 0)
            ::close(created);
        return;
    }
    // A file of the user's own, never one behind a link or of someone else.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
}

QString Settings::get_global_favorites_current_groupname()
{
    m_settings->beginGroup(QLatin1String(kGlobalGroup));
    const QString name = m_settings->value(QLatin1String(kCurrentKey), QString()).toString();
    m_settings->endGroup();
    return name;
}

void Settings::set_global_favorites_current_groupname(const QString &name)
{
    m_settings->beginGroup(QLatin1String(kGlobalGroup));
    m_settings->setValue(QLatin1String(kCurrentKey), name);
    m_settings->endGroup();
}

QStringList Settings::get_global_favorites_groupnames()
{
    m_settings->beginGroup(QLatin1String(kGlobalGroup));
    QStringList names = m_settings->value(QLatin1String(kNamesKey), QStringList()).toStringList();
    m_settings->endGroup();
    if (!names.contains(kDefaultSet))
        names.prepend(kDefaultSet);
    return names;
}

void Settings::set_global_favorites_groupnames(const QStringList &names)
{
    m_settings->beginGroup(QLatin1String(kGlobalGroup));
    m_settings->setValue(QLatin1String(kNamesKey), names);
    m_settings->endGroup();
}

QString Settings::favoris_set_suffix(const QString &displayName)
{
    // Whole names only: a set called "Ancien Défaut" is a set of its own.
    if (displayName == kDefaultSet)
        return QString();
    if (displayName == QLatin1String("Tous les groupes"))
        return QStringLiteral("all");
    return displayName;
}

bool Settings::get_use_system_proxy()
{
    m_settings->beginGroup(QStringLiteral("network_proxy"));
    const bool on = to_bool(m_settings->value(QStringLiteral("use_system_proxy"), QStringLiteral("false")));
    m_settings->endGroup();
    return on;
}

void Settings::set_use_system_proxy(bool on)
{
    m_settings->beginGroup(QStringLiteral("network_proxy"));
    m_settings->setValue(QStringLiteral("use_system_proxy"), on);
    m_settings->endGroup();
}

QString Settings::get_hardware_decoder()
{
    m_settings->beginGroup(QStringLiteral("hardware_decode"));
    const QString choice = m_settings->value(QStringLiteral("hardware_decoder"), QString()).toString();
    m_settings->endGroup();
    return choice;
}

QString Settings::get_apps_url()
{
    m_settings->beginGroup(QStringLiteral("maintenance"));
    const QString url = m_settings->value(QStringLiteral("apps_url"), QStringLiteral(LUMORA_APPS_URL)).toString();
    m_settings->endGroup();
    return url;
}

QString Settings::get_crash_report_url()
{
    m_settings->beginGroup(QStringLiteral("maintenance"));
    const QString url = m_settings->value(QStringLiteral("crash_report_url"), QStringLiteral(LUMORA_CRASH_URL)).toString();
    m_settings->endGroup();
    return url;
}

QString Settings::get_maker_ca_file()
{
    m_settings->beginGroup(QStringLiteral("maintenance"));
    const QString path = m_settings->value(QStringLiteral("maker_ca_file"), QString()).toString();
    m_settings->endGroup();
    return path;
}

void Settings::set_hardware_decoder(const QString &choice)
{
    m_settings->beginGroup(QStringLiteral("hardware_decode"));
    m_settings->setValue(QStringLiteral("hardware_decoder"), choice);
    m_settings->endGroup();
}

QRect Settings::get_main_window_geometry()
{
    m_settings->beginGroup(QStringLiteral("geometry"));
    const int x = to_int(m_settings->value(QStringLiteral("x"), QStringLiteral("0")));
    const int y = to_int(m_settings->value(QStringLiteral("y"), QStringLiteral("0")));
    const int width = to_int(m_settings->value(QStringLiteral("width"), QStringLiteral("-1")));
    const int height = to_int(m_settings->value(QStringLiteral("height"), QStringLiteral("-1")));
    m_settings->endGroup();
    return QRect(x, y, width, height);
}

bool Settings::get_main_window_maximized()
{
    m_settings->beginGroup(QStringLiteral("geometry"));
    const bool maximized = to_bool(m_settings->value(QStringLiteral("maximized"), QStringLiteral("true")));
    m_settings->endGroup();
    return maximized;
}

void Settings::set_main_window_geometry(int x, int y, int width, int height, bool maximized)
{
    m_settings->beginGroup(QStringLiteral("geometry"));
    m_settings->setValue(QStringLiteral("x"), x);
    m_settings->setValue(QStringLiteral("y"), y);
    m_settings->setValue(QStringLiteral("width"), width);
    m_settings->setValue(QStringLiteral("height"), height);
    m_settings->setValue(QStringLiteral("maximized"), maximized);
    m_settings->endGroup();
}

QString Settings::render_hint_path()
{
    return QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label()
           + QStringLiteral("/render_backend.conf");
}

QString Settings::get_render_hint()
{
    QFile file(render_hint_path());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return render_hint_of(file.readAll());
}

QString Settings::render_hint_of(const QByteArray &content)
{
    return QString::fromUtf8(content).trimmed();
}

void Settings::set_render_hint(const QString &word)
{
    const QString path = render_hint_path();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray bytes = word.toUtf8();
        written = file.write(bytes) == bytes.size() && file.commit();
    }
    if (!written)
        logLine(QStringLiteral("[WARN] Settings :: render hint :: ECHEC ecriture : ") + path);
}

QString Settings::favoris_group() const
{
    return QStringLiteral("favoris") + m_current_set;
}

QString Settings::favoris_group_group() const
{
    return QStringLiteral("favoris_group") + m_current_set;
}

namespace {

// A group path as the store reads it: empty components do not count.
QString store_path(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

bool same_or_nested(const QString &a, const QString &b)
{
    return a == b || a.startsWith(b + QLatin1Char('/')) || b.startsWith(a + QLatin1Char('/'));
}

bool is_default_set_name(const QString &name)
{
    return name.isEmpty() || name == kDefaultSet || name == QLatin1String("Default");
}

// Whether the favourites or groups of two sets (their stored suffixes) would
// share keys.
bool sets_clash(const QString &a, const QString &b)
{
    const QString ownA[] = {store_path(QStringLiteral("favoris") + a), store_path(QStringLiteral("favoris_group") + a)};
    const QString ownB[] = {store_path(QStringLiteral("favoris") + b), store_path(QStringLiteral("favoris_group") + b)};
    for (const QString &x : ownA) {
        for (const QString &y : ownB) {
            if (same_or_nested(x, y))
                return true;
        }
    }
    return false;
}

} // namespace

QString Settings::favoris_set_name_error(const QString &name)
{
    return favoris_set_name_error(name, get_global_favorites_groupnames());
}

QString Settings::favoris_set_name_error(const QString &name, const QStringList &existing)
{
    if (is_default_set_name(name) || existing.contains(name))
        return QString();
    QStringList sets = existing;
    if (!sets.contains(kDefaultSet))
        sets.prepend(kDefaultSet);
    for (const QString &other : sets) {
        if (sets_clash(name, is_default_set_name(other) ? QString() : other))
            return QStringLiteral("Le nom \u00ab %1 \u00bb ne peut pas \u00eatre utilis\u00e9 : les favoris de ce jeu "
                                  "se m\u00ealeraient \u00e0 ceux du jeu \u00ab %2 \u00bb.")
                .arg(name, other);
    }
    return QString();
}

QString Settings::favoris_key_part(const QString &text)
{
    QString part = text;
    return part.replace(QLatin1Char('/'), QLatin1String("%2F"));
}

bool Settings::to_bool(const QVariant &value)
{
    const QString text = value.toString();
    return !(text.isEmpty() || text == QLatin1String("0")
             || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

int Settings::to_int(const QVariant &value)
{
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : 0;
}
