#include "settings.h"

#include "http_singleton.h"
#include "logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const char kGlobalGroup[] = "global_favorites";
const char kCurrentKey[] = "global_favorites_current_groupname";
const char kNamesKey[] = "global_favorites_groupnames";
const QString kDefaultSet = QStringLiteral("D\u00e9faut");
}

Settings::Settings()
{
    Http_singleton *context = Http_singleton::instance();
    if (context->is_standalone())
        m_settings = std::make_unique<QSettings>(context->get_external_config_path(), QSettings::IniFormat);
    else
        m_settings = std::make_unique<QSettings>(Http_singleton::product_label(),
                                                 Http_singleton::settings_application_name());
    m_current_set = get_global_favorites_current_groupname();
}

Settings::~Settings() = default;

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
    return QString::fromUtf8(file.readAll()).trimmed();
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
    return QStringLiteral("favoris") + escape_group_name(m_current_set);
}

QString Settings::favoris_group_group() const
{
    return QStringLiteral("favoris_group") + escape_group_name(m_current_set);
}

QString Settings::escape_group_name(const QString &text)
{
    if (!text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')))
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('/'), QLatin1String("%2F"));
    escaped.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return escaped;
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
