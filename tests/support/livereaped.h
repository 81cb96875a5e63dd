#pragma once

#include "displaythreadhandback.h"
#include "frame.h"
#include "wzstreamparser.h"

#include <QTest>

// A view closed while its threads still end is reaped later, its reader last:
// a test waits for all of it before the next one, and before the process ends.
#define WAIT_LIVE_VIEWS_REAPED()                                                                                       \
    do {                                                                                                               \
        QTRY_COMPARE_WITH_TIMEOUT(DisplayThreadHandback::live_count(), 0, 15000);                                     \
        QTRY_COMPARE_WITH_TIMEOUT(WZStreamParser::live_count(), 0, 15000);                                            \
        QTRY_COMPARE_WITH_TIMEOUT(Frame::live_count(), 0, 15000);                                                     \
    } while (false)
