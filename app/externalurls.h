#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The deployer's external links: "external/ext.conf", one enciphered link per line.
class ExternalUrls
{
public:
    ExternalUrls();

    void get_list_from_file();
    void decrypt();

    // Absent when the file cannot be opened; a line that does not decipher
    // gives an empty entry.
    std::optional<QStringList> get_lines() const { return m_lines; }
    std::optional<QStringList> get_urls() const { return m_urls; }

private:
    std::optional<QStringList> m_lines;
    std::optional<QStringList> m_urls;
};
