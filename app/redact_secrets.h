#pragma once

#include <QString>

// The masking expressions applied without the word pre-filter: for any text
// the result equals redactSecrets(), which only skips texts no rule can touch.
QString redactSecretsUnfiltered(const QString &text);
