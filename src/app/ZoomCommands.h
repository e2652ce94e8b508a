#pragma once

#include <QMetaObject>
#include <QObject>

class ImageTabs;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;

// The zoom of the active tab's picture: the "View" menu's Zoom In (Ctrl++),
// Zoom Out (Ctrl+-), Actual Size (Ctrl+0) and Fit, and the zoom shown in the
// status bar.  The zoom belongs to each tab's view; these follow the tab in
// front.
class ZoomCommands : public QObject {
    Q_OBJECT
public:
    // Puts the menu after the window's second menu and the read-out at the
    // right of its status bar.
    ZoomCommands(ImageTabs& tabs, QMainWindow* window);

    QMenu* menu() const { return m_menu; }
    QLabel* readOut() const { return m_readOut; }
    QAction* zoomInAction() const { return m_zoomIn; }
    QAction* zoomOutAction() const { return m_zoomOut; }
    QAction* actualSizeAction() const { return m_actualSize; }
    QAction* fitAction() const { return m_fit; }

    // "250%": a zoom as the status bar shows it, after "Zoom ".
    static QString zoomText(double zoom);

private:
    void follow();
    void showZoom(double zoom);

    ImageTabs& m_tabs;
    QMenu* m_menu = nullptr;
    QLabel* m_readOut = nullptr;
    QAction* m_zoomIn = nullptr;
    QAction* m_zoomOut = nullptr;
    QAction* m_actualSize = nullptr;
    QAction* m_fit = nullptr;
    QMetaObject::Connection m_followed;
};
