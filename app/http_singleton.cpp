#include "http_singleton.h"

#include "lumora_build_config.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSettings>

#include <atomic>

namespace {
std::atomic<Http_singleton *> g_instance{nullptr};

// Stored with "__" between words; shown with a space.
const char kProductName[] = "LUMORA";

QString appConfColor(const QString &externalPath, const QString &key, const QString &fallback)
{
    const QString path = externalPath + QStringLiteral("external/app.conf");
    if (!QFile::exists(path))
        return fallback;
    QSettings ini(path, QSettings::IniFormat);
    return ini.value(key, fallback).toString();
}
} // namespace

Http_singleton::Http_singleton() = default;

Http_singleton *Http_singleton::instance()
{
    Http_singleton *p = g_instance.load(std::memory_order_acquire);
    if (p)
        return p;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    p = g_instance.load(std::memory_order_relaxed);
    if (!p) {
        p = new Http_singleton();
        g_instance.store(p, std::memory_order_release);
    }
    return p;
}

bool Http_singleton::is_vpn()
{
    if (!m_vpn_known) {
        m_vpn_value = false;
        return false;
    }
    return m_vpn_value;
}

void Http_singleton::set_vpn(bool known, bool value)
{
    m_vpn_known = known;
    m_vpn_value = value;
}

QString Http_singleton::get_vpn_domain()
{
    m_vpn_domain.clear();
    return m_vpn_domain;
}

void Http_singleton::generate_nonce(int count)
{
    static const char digits[] = "0123456789abcdef";
    QString nonce;
    if (count > 0) {
        nonce.reserve(count);
        for (int i = 0; i < count; ++i)
            nonce.append(QLatin1Char(digits[QRandomGenerator::system()->generate() & 0xF]));
    }
    m_nonce = nonce;
}

QString Http_singleton::sha256_hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString Http_singleton::log_file_name() { return QStringLiteral("wzlogfile.log"); }
QString Http_singleton::app_version() { return QStringLiteral(LUMORA_APP_VERSION); }
bool Http_singleton::is_dev_build() { return LUMORA_DEV_BUILD; }
QString Http_singleton::get_dev_build_date() { return QStringLiteral(LUMORA_DEV_BUILD_DATE); }
QString Http_singleton::product_label() { return QStringLiteral("Lumora"); }
QString Http_singleton::settings_application_name() { return QStringLiteral("DaDaz"); }

namespace {
QString &apiKeyValue()
{
    static QString key = QStringLiteral(LUMORA_API_KEY);
    return key;
}
QString &appsUrlValue()
{
    static QString url = QStringLiteral(LUMORA_APPS_URL);
    return url;
}
QString &crashUrlValue()
{
    static QString url = QStringLiteral(LUMORA_CRASH_URL);
    return url;
}
QString &makerCaFileValue()
{
    static QString path;
    return path;
}
} // namespace

QString Http_singleton::get_apps_url() { return appsUrlValue(); }
void Http_singleton::set_apps_url(const QString &url) { appsUrlValue() = url; }
QString Http_singleton::get_crash_report_url() { return crashUrlValue(); }
void Http_singleton::set_crash_report_url(const QString &url) { crashUrlValue() = url; }
QString Http_singleton::get_maker_ca_file() { return makerCaFileValue(); }
void Http_singleton::set_maker_ca_file(const QString &path) { makerCaFileValue() = path; }

QString Http_singleton::api_key() { return apiKeyValue(); }
void Http_singleton::set_api_key(const QString &key) { apiKeyValue() = key; }

QString Http_singleton::product_name()
{
    QString name = QString::fromLatin1(kProductName);
    name.replace(QStringLiteral("__"), QStringLiteral(" "));
    return name;
}

QString Http_singleton::get_settings_directory_name() const
{
    return m_standalone ? QStringLiteral("config") : product_label();
}

QString Http_singleton::get_external_icon_path() const
{
    return m_external_path + QStringLiteral("external/icon.png");
}

QString Http_singleton::get_external_config_path() const
{
    return m_external_path + QStringLiteral("external/config.conf");
}

QString Http_singleton::get_background_color() const
{
    return appConfColor(m_external_path, QStringLiteral("background"), QStringLiteral("#555555"));
}

QString Http_singleton::get_line_favorite_color() const
{
    return appConfColor(m_external_path, QStringLiteral("line-favorite"), QStringLiteral("#FFFFFF"));
}
