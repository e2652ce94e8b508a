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
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    tsEmail = new QWidget(PageControl1);
    tsEmail->setObjectName(QStringLiteral("tsEmail"));
    auto* splitter = new QSplitter(Qt::Vertical, tsEmail);
    ComposePage::Host composeHost{
        m_prompter,   m_prefs,  preferencesDialog->accounts(), m_book ? *m_book : m_systemBook,
        m_dataModule, m_subject};
    composeHost.openPreferences = [this] { Options1Click(); };
    composeHost.setAccountSetupRequest = [this](bool on) {
        preferencesDialog->setAccountSetupRequest(on);
    };
    m_compose = new ComposePage(std::move(composeHost), splitter);
    splitter->addWidget(m_compose);

    // The lower half: the comments of all images.
    PageControl2 = new QTabWidget(splitter);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    auto* comments = new QWidget(PageControl2);
    comments->setObjectName(QStringLiteral("tsComments"));
    auto* commentsLayout = new QVBoxLayout(comments);
    auto* buttonBar = new QHBoxLayout;
    const auto treeButton = [comments](const QString& name, const QString& text) {
        auto* button = new QPushButton(text, comments);
        button->setObjectName(name);
        button->setFixedSize(99, 25);
        return button;
    };
    sbTreeExpandAll = treeButton(QStringLiteral("sbTreeExpandAll"), QStringLiteral("Expand All"));
    sbTreeCollapseAll =
        treeButton(QStringLiteral("sbTreeCollapseAll"), QStringLiteral("Collapse All"));
    sbDeleteCommentNodes =
        treeButton(QStringLiteral("sbDeleteCommentNodes"), QStringLiteral("Delete"));
    buttonBar->addWidget(sbTreeExpandAll);
    buttonBar->addWidget(sbTreeCollapseAll);
    buttonBar->addWidget(sbDeleteCommentNodes);
    buttonBar->addStretch(1);
    commentsLayout->addLayout(buttonBar);
    // The list lays its groups and rows out itself (CommentList).
    ScrollBox1 = new QScrollArea(comments);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    commentsLayout->addWidget(ScrollBox1, 1);
    PageControl2->addTab(comments, QStringLiteral("Comments"));
    PageControl2->addTab(m_compose->bodyPage(), QStringLiteral("EMail Body"));
    splitter->addWidget(PageControl2);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto* emailLayout = new QVBoxLayout(tsEmail);
    emailLayout->setContentsMargins(0, 0, 0, 0);
    emailLayout->addWidget(splitter);
    PageControl1->addTab(tsEmail, QStringLiteral("EMail"));
}
