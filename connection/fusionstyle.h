#pragma once

class QStyle;

// The Fusion style the start page's tables and combos draw with: one instance,
// owned by the application, since a widget's setStyle does not take ownership.
class FusionStyle
{
public:
    static QStyle *shared();
};
