#pragma once

// What a capture takes.  The values are those the shared capture block and
// a browser add-in speak, so they stay as they are.
enum class CaptureKind {
    ForegroundWindow = 0, // the window in front, or the one the user picks
    Desktop = 1,          // every monitor, or a region dragged out of them
    BrowserPage = 2,      // the whole page shown in a browser window
};
