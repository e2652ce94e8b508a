#pragma once

#include <QtGlobal>

// The main window's own window messages.
enum UserMessage : quint32 {
    WM_SHOWMAIN = 0x0403,
    WM_PAGESCROLLX = 0x04C8,
    WM_PAGESCROLLY = 0x04C9,
    WM_PAGEVIEWSIZE = 0x04CA,
    WM_PAGENOTIFY = 0x04CB,
};

// What the browser add-in reports during a page capture.  -555 in a view
// size means no report came.
struct PageSlots {
    static constexpr qint32 NoReport = -555;
    qint32 PageScrollX = 0;
    qint32 PageScrollY = 0;
    qint32 PageViewWidth = NoReport;
    qint32 PageViewHeight = NoReport;
};

// Applies a page message to the slots.  False for messages that are not
// page messages (WM_SHOWMAIN is the window's own business).
bool applyPageMessage(PageSlots& slots, quint32 message, quint32 wParam, quint32 lParam);
