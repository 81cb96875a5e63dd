// The fuzz targets do not log: these stand in for the logger's entry points.
#include "logger.h"

void logLine(const QString &) {}
void logText(const char *) {}
