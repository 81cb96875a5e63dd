#pragma once

#include "http_singleton.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// A standalone store of its own in a temporary folder: the INI file is
// <folder>/external/config.conf. use() points every new Settings value at it.
class StoreFixture
{
public:
    StoreFixture() : m_dir(std::make_unique<QTemporaryDir>()) { QDir(m_dir->path()).mkpath(QStringLiteral("external")); }

    void use() const
    {
        Http_singleton::instance()->set_standalone(true);
        Http_singleton::instance()->set_external_path(m_dir->path() + QLatin1Char('/'));
    }
    QString folder() const { return m_dir->path(); }
    QString iniPath() const { return m_dir->path() + QStringLiteral("/external/config.conf"); }

    // The INI file as it is on disk, after every handle has written it.
    QByteArray iniText() const
    {
        Settings().sync();
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes an INI text as the store's file, as another installation or a person would.
    void writeIni(const QByteArray &text) const
    {
        QFile file(iniPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }

    // A favourite written straight into the store of a set (the default set when
    // empty), as an older installation may have left it.
    static void writeRawFavourite(const QString &key, const QString &id, const QString &group = QString(),
                                  const QString &position = QString(), const QString &set = QString())
    {
        Settings settings;
        QSettings &store = settings.store();
        const QString base = QStringLiteral("favoris") + set + QLatin1Char('/') + key + QLatin1Char('/');
        if (!id.isEmpty())
            store.setValue(base + "0", id);
        store.setValue(base + "2", Settings::encrypt_value(QStringLiteral("label ") + key));
        store.setValue(base + "4", Settings::encrypt_value(QStringLiteral("https://h/")));
        if (!group.isEmpty())
            store.setValue(base + "serv_group", group);
        if (!position.isEmpty())
            store.setValue(base + "serv_group_position", position);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
