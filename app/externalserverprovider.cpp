#include "externalserverprovider.h"

#include "externalconfiguration.h"

ExternalServerProvider::ExternalServerProvider()
    : m_servers(ExternalConfiguration().get_server_list())
{
}
