/*
 * Builds a marker without a QObject parent, leaving its lifetime to its creator.
 */
#include "wztag.h"

WZTag::WZTag() : QObject(nullptr) {}
