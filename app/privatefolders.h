#pragma once

#include <QString>

// Creates the missing folders of a path from the top down, each 0700 (the
// user's alone); folders that already exist keep their mode. False when one
// could not be made.
bool make_private_folders(const QString &folder);
