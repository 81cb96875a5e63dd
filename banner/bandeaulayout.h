#pragma once

#include "bandeaucell.h"

#include <QList>

// The banner grid of one server and user: at least one row and one column,
// the default quality code as stored, and the cells in stored order.
struct BandeauLayout
{
    int rows = 1;
    int cols = 1;
    int quality = 0;
    QList<BandeauCell> cells;
};
