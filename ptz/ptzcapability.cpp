/*
 * Switches on the flags whose words occur in a JSON array, using a table that pairs each word with
 * a pointer to its member. Starting from a fresh record matters, since flags set by an earlier
 * array stay on. "valid" has no row, so the array cannot change it.
 */
#include "ptzcapability.h"

#include <QJsonValue>

PtzCapability::PtzCapability() = default;

void PtzCapability::set_from_json(const QJsonArray &words)
{
    // A new operation needs both a flag in the class and a row here; a word without a row is
    // passed over silently.
    const struct {
        const char *word;
        bool PtzCapability::*flag;
    } table[] = {
        {"home", &PtzCapability::home},
        {"left", &PtzCapability::left},
        {"right", &PtzCapability::right},
        {"upper", &PtzCapability::upper},
        {"lower", &PtzCapability::lower},
        {"upperleft", &PtzCapability::upperleft},
        {"upperright", &PtzCapability::upperright},
        {"lowerleft", &PtzCapability::lowerleft},
        {"lowerright", &PtzCapability::lowerright},
        {"zoomtele", &PtzCapability::zoomtele},
        {"zoomwide", &PtzCapability::zoomwide},
        {"zoomtelemax", &PtzCapability::zoomtelemax},
        {"zoomwidemax", &PtzCapability::zoomwidemax},
        {"zoomstop", &PtzCapability::zoomstop},
        {"pluginclic", &PtzCapability::pluginclic},
        {"pluginarea", &PtzCapability::pluginarea},
        {"pluginrightclic", &PtzCapability::pluginrightclic},
        {"pluginzoom", &PtzCapability::pluginzoom},
    };
    for (const QJsonValue &v : words) {
        if (!v.isString())
            continue;
        const QString w = v.toString();
        for (const auto &entry : table) {
            // The comparison is case-sensitive: "Home" sets nothing.
            if (w == QLatin1String(entry.word))
                this->*entry.flag = true;
        }
    }
}
