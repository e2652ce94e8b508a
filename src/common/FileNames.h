#pragma once

#include <QString>

// `path` itself when nothing of that name exists (not even a dangling
// link), else the next free name: a trailing number counts up ("screen01"
// -> "screen02"), other names get " (2)", " (3)" and so on before the
// extension.
QString nextFreeFileName(const QString& path);
