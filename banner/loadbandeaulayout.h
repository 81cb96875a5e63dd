#pragma once

#include "bandeaulayout.h"

#include <QString>

class Settings;

// Reads the banner layout of a scope ("<base url>-<login>") and normalises it:
// at least one row and column, cells at non-negative places with spans of at
// least 1. With no stored grid size the cells are laid on one row (or one
// column when the stored orientation is not 0). Reads only.
BandeauLayout loadBandeauLayout(Settings &settings, const QString &scope);
