#pragma once

#include <QList>

class ExternalServer;

// The deployer's servers offered as destinations; the alternative list stays empty.
class ExternalServerProvider
{
public:
    ExternalServerProvider();

    QList<ExternalServer *> get_server_list() const { return m_servers; }
    QList<ExternalServer *> get_alternative_list() const { return m_alternative; }

private:
    QList<ExternalServer *> m_alternative;
    QList<ExternalServer *> m_servers;
};
