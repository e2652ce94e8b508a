/*
 * Builds the main window's central page control. The first page, "EMail", is split vertically into
 * the compose panel above and a tab control below, which holds the comment list and the compose
 * panel's body page. Image tabs are added later as further pages. m_preferencesDialog must exist
 * first, because the compose panel takes its accounts from it. m_book, m_subject and m_dataModule
 * are passed as they stand at this point.
 */
#include "app/MainWindow.h"

#include "compose/ComposePage.h"
#include "settings/PreferencesDialog.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

// The page control of the main window: the "EMail" page with the compose
// panel above and the comments and the message body below; the image tabs
// follow it as pages of their own.
void MainWindow::createPages() {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("imagePages"));
    m_pages->setDocumentMode(true);

    m_emailPage = new QWidget(m_pages);
    m_emailPage->setObjectName(QStringLiteral("tsEmail"));
    auto* splitter = new QSplitter(Qt::Vertical, m_emailPage);
    // The compose page does not reach the preferences dialog itself: it asks the window, through
    // these callbacks, to open the preferences and to set the account setup request.
    m_compose =
        new ComposePage({.prompter = m_prompter,
                         .prefs = m_prefs,
                         .accounts = m_preferencesDialog->accounts(),
                         .system = m_book ? *m_book : m_systemBook,
                         .store = m_dataModule,
                         .subject = m_subject,
                         .openPreferences = [this] { showPreferences(); },
                         .setAccountSetupRequest =
                             [this](bool on) { m_preferencesDialog->setAccountSetupRequest(on); }},
                        splitter);
    // The compose panel becomes the splitter's first pane, which is index 0 for the stretch
    // factors below.
    splitter->addWidget(m_compose);

    // The lower half: the comments of all images.
    m_commentTabs = new QTabWidget(splitter);
    m_commentTabs->setObjectName(QStringLiteral("commentTabs"));
    auto* comments = new QWidget(m_commentTabs);
    comments->setObjectName(QStringLiteral("tsComments"));
    auto* commentsLayout = new QVBoxLayout(comments);
    auto* buttonBar = new QHBoxLayout;
    // The three tree buttons share a fixed size of 99 by 25. The stretch added after them keeps
    // them packed to the left.
    const auto treeButton = [comments](const QString& name, const QString& text) {
        auto* button = new QPushButton(text, comments);
        button->setObjectName(name);
        button->setFixedSize(99, 25);
        return button;
    };
    m_expandAllButton = treeButton(QStringLiteral("sbTreeExpandAll"), QStringLiteral("Expand All"));
    m_collapseAllButton =
        treeButton(QStringLiteral("sbTreeCollapseAll"), QStringLiteral("Collapse All"));
    m_deleteCommentsButton =
        treeButton(QStringLiteral("sbDeleteCommentNodes"), QStringLiteral("Delete"));
    buttonBar->addWidget(m_expandAllButton);
    buttonBar->addWidget(m_collapseAllButton);
    buttonBar->addWidget(m_deleteCommentsButton);
    buttonBar->addStretch(1);
    commentsLayout->addLayout(buttonBar);
    // The list lays its groups and rows out itself (CommentList).
    m_commentScroll = new QScrollArea(comments);
    m_commentScroll->setObjectName(QStringLiteral("ScrollBox1"));
    // Stretch 1 gives the scroll area all the extra height below the button bar.
    commentsLayout->addWidget(m_commentScroll, 1);
    m_commentTabs->addTab(comments, QStringLiteral("Comments"));
    // The body page comes from the compose page but is shown here as the second tab; addTab
    // reparents it to m_commentTabs.
    m_commentTabs->addTab(m_compose->bodyPage(), QStringLiteral("EMail Body"));
    splitter->addWidget(m_commentTabs);
    // Equal stretch factors let both halves grow alike when the window is resized.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto* emailLayout = new QVBoxLayout(m_emailPage);
    // Zero margins let the splitter fill the page from edge to edge.
    emailLayout->setContentsMargins(0, 0, 0, 0);
    emailLayout->addWidget(splitter);
    m_pages->addTab(m_emailPage, QStringLiteral("EMail"));
}
