/*
 * Builds the View menu's four zoom actions and a status-bar read-out, and keeps both aimed at the
 * current tab's ImageView. Each action looks up the current tab when triggered and does nothing
 * without one. follow runs on every tab switch and page change: it enables or disables all four
 * actions and moves one zoomChanged connection to the new view, so the read-out always shows the
 * zoom of the tab in front.
 */
#include "app/ZoomCommands.h"

#include "app/ImageTabs.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <cmath>

namespace {

QAction* makeAction(QMenu* menu, const char* name, const QString& text,
                    const QList<QKeySequence>& keys) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    // Every action starts greyed; follow enables them once a tab exists.
    action->setEnabled(false);
    return action;
}

} // namespace

ZoomCommands::ZoomCommands(ImageTabs& tabs, QMainWindow* window)
    : QObject(window)
    , m_tabs(tabs) {
    m_menu = new QMenu(QStringLiteral("&View"), window);
    m_menu->setObjectName(QStringLiteral("mnuView"));
    // Ctrl+= is Ctrl++ without Shift on most keyboards.
    m_zoomIn =
        makeAction(m_menu, "ZoomIn", QStringLiteral("Zoom &In"),
                   {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    m_zoomOut = makeAction(m_menu, "ZoomOut", QStringLiteral("Zoom &Out"),
                           {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    m_actualSize = makeAction(m_menu, "ActualSize", QStringLiteral("&Actual Size (100%)"),
                              {QKeySequence(Qt::CTRL | Qt::Key_0)});
    m_fit = makeAction(m_menu, "ZoomFit", QStringLiteral("&Fit"), {});
    // Turns an ImageView zoom method into a slot that calls it on the tab current at trigger time.
    // This is why the connections below never need redoing when tabs change.
    const auto onView = [this](void (ImageView::*zoom)()) {
        return [this, zoom] {
            if (ImageTab* tab = m_tabs.currentTab())
                (tab->view()->*zoom)();
        };
    };
    connect(m_zoomIn, &QAction::triggered, this, onView(&ImageView::zoomIn));
    connect(m_zoomOut, &QAction::triggered, this, onView(&ImageView::zoomOut));
    connect(m_fit, &QAction::triggered, this, onView(&ImageView::zoomToFit));
    connect(m_actualSize, &QAction::triggered, this, [this] {
        if (ImageTab* tab = m_tabs.currentTab())
            tab->view()->setZoom(1.0);
    });

    QList<QAction*> menus = window->menuBar()->actions();
    // value(2) is the third menu or null, so the View menu lands before the third menu, after the
    // second. With fewer than three menus the null position appends it at the end.
    window->menuBar()->insertMenu(menus.value(2), m_menu);

    m_readOut = new QLabel(window->statusBar());
    m_readOut->setObjectName(QStringLiteral("ZoomText"));
    m_readOut->setToolTip(QStringLiteral("Zoom of the picture (Ctrl+wheel, Ctrl++, Ctrl+-, "
                                         "Ctrl+0); drag with the middle button to take the "
                                         "picture out"));
    window->statusBar()->addPermanentWidget(m_readOut);

    connect(&m_tabs, &ImageTabs::currentTabChanged, this, &ZoomCommands::follow);
    connect(&m_tabs, &ImageTabs::pagesChanged, this, &ZoomCommands::follow);
    follow();
}

QString ZoomCommands::zoomText(double zoom) {
    // Worked cases: 0.075 gives 7.5, which is 0.5 off a whole number, so "7.5%". 0.0999 gives
    // 9.99, only 0.01 off, so "10%". 2.5 gives "250%".
    const double percent = zoom * 100;
    // Below 10% a decimal tells the steps of a long page apart.
    if (percent < 10 && std::abs(percent - std::round(percent)) > 0.05)
        return QString::number(percent, 'f', 1) + QLatin1Char('%');
    return QString::number(std::lround(percent)) + QLatin1Char('%');
}

void ZoomCommands::follow() {
    // Drops the previous view's zoomChanged link, so an old tab no longer drives the read-out.
    disconnect(m_followed);
    ImageTab* tab = m_tabs.currentTab();
    for (QAction* action : {m_zoomIn, m_zoomOut, m_actualSize, m_fit})
        action->setEnabled(tab != nullptr);
    if (!tab) {
        m_readOut->clear();
        return;
    }
    m_followed = connect(tab->view(), &ImageView::zoomChanged, this, &ZoomCommands::showZoom);
    showZoom(tab->view()->zoom());
}

void ZoomCommands::showZoom(double zoom) {
    // The text is the label's name for a screen reader too.
    m_readOut->setText(QStringLiteral("Zoom ") + zoomText(zoom));
}
