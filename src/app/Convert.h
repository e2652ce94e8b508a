#pragma once

#include <QStringList>

// `pictavo --convert SOURCE TARGET`: loads SOURCE as "Load image" does and
// writes TARGET with the save dispatch, without a window.  Returns the exit
// code; problems go to standard error in one line.
int runConvert(const QStringList& arguments, int jpegQuality);
