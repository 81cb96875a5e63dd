#pragma once

#include <QString>

class QFile;

// What a file transfer thread needs of the item that owns it: the target path
// of the file being fetched and the output file to write it into.
class WZDownload_owner
{
public:
    virtual ~WZDownload_owner() = default;
    virtual QString getFileName() const = 0;
    virtual QFile *get_output() = 0;
};
