#include "nativeptzinterface.h"

NativePTZInterface::NativePTZInterface(QObject *parent) : QObject(parent) {}

NativePTZInterface::~NativePTZInterface() = default;

int NativePTZInterface::do_PTZ(QString, bool, int, int, int, float, float, float, int, int)
{
    return -2;
}

QString NativePTZInterface::capabilities()
{
    return QString();
}

NativePTZInterface *NativePTZInterface::make_driver(const QString &, const QString &, const QString &,
                                                    const QString &, const QString &, const QString &,
                                                    const QString &, const QString &, const QString &)
{
    return nullptr;
}
