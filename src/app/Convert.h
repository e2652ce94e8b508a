#pragma once

#include <QStringList>

struct Preferences;

// `pictavo --convert SOURCE TARGET`: opens SOURCE as an image tab would,
// comments painted with the drawing defaults of `prefs`, and writes TARGET
// as that tab's save would (JPEG quality of `prefs`), without a window.
// Returns the exit code; problems go to standard error in one line.
int runConvert(const QStringList& arguments, const Preferences& prefs);
