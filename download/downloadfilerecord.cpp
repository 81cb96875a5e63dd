#include "downloadfilerecord.h"

DownloadFileRecord::DownloadFileRecord() = default;
