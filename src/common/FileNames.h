#pragma once

#include <QString>

// `path` itself when no file of that name exists, else the next free name:
// a trailing number counts up ("screen01" -> "screen02"), other names get
// " (2)", " (3)" and so on before the extension.
QString nextFreeFileName(const QString& path);
