#include "app/UserMessages.h"

bool applyPageMessage(PageSlots& slots, quint32 message, quint32 wParam, quint32 lParam) {
    switch (message) {
    case WM_PAGESCROLLX:
        slots.PageScrollX = qint32(lParam);
        return true;
    case WM_PAGESCROLLY:
        slots.PageScrollY = qint32(lParam);
        return true;
    case WM_PAGEVIEWSIZE:
        // The sizes travel in the high words; the low words carry nothing.
        slots.PageViewWidth = qint32(wParam >> 16);
        slots.PageViewHeight = qint32(lParam >> 16);
        return true;
    case WM_PAGENOTIFY:
        return true;
    default:
        return false;
    }
}
