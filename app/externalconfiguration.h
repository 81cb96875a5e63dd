#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>

class ExternalServer;

// The deployer's encrypted "wzconfiguration.bin": a list of servers and option
// flags. Read once when built; the servers live until the end of the process.
class ExternalConfiguration
{
public:
    ExternalConfiguration();

    QList<ExternalServer *> get_server_list() const { return m_servers; }

    // The first of external/wzconfiguration.bin, ~/.Lumora/wzconfiguration.bin
    // and ./wzconfiguration.bin that exists; an empty reference when none does.
    static QFileInfo search_and_get_configuration_file();
    void get_configuration_array(const QString &path);
    // The servers and options of the file's plain text; its servers are added.
    void read_configuration(const QByteArray &plain);

private:
    QList<ExternalServer *> m_servers;
};
