#pragma once

#include <QString>

// The full path of the temporary document of the next capture in `folder`:
// "screen" + the number in at least two digits + ".pvt", the number starting
// at `pageCount` (so it matches the tab the capture becomes) and counting up
// past names already in use.
QString captureDocumentName(const QString& folder, int pageCount);
