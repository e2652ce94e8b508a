/*
 * Keeps one group of rows per image tab inside the scroll box, laid out top to bottom over a paper
 * sheet that is drawn behind them. Groups are matched to tabs by their key pointer: redrawTree
 * first brings the groups in line with the tabs, then sets widths and places each group in turn.
 * Typing in a row changes the tab's comment inside one history step per tab, which endTyping
 * commits. Deleting checked rows collects comment addresses for each tab, asks once, and then
 * deletes from the last comment to the first.
 */
#include "app/CommentList.h"

#include "app/CommentEditing.h"
#include "app/CommentListGroup.h"
#include "app/ImageTabs.h"
#include "common/Prompter.h"
#include "document/ImageTab.h"
#include "document/PaperSheet.h"
#include "document/SheetPicture.h"
#include "settings/Preferences.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

// The scroll box does not resize its content itself; redrawTree and fitWidths size it to the
// list's end. The sheet stays hidden and the buttons stay disabled until a group exists.
CommentList::CommentList(Host host, Controls controls, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_controls(controls) {
    QScrollArea* box = m_controls.scrollBox;
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setWidgetResizable(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("ScrollBox1Contents"));
    box->setWidget(m_content);
    QPalette desk = box->palette();
    desk.setColor(QPalette::Window, QColor(SheetPicture::deskColour()));
    box->viewport()->setPalette(desk);
    box->viewport()->setAutoFillBackground(true);
    m_content->setPalette(desk);
    m_sheet = new PaperSheet(m_content);
    m_sheet->setObjectName(QStringLiteral("imgBackGround"));
    m_sheet->hide();
    // Resizes of the box reach eventFilter, which refits the widths.
    box->installEventFilter(this);

    connect(m_controls.expandAll, &QPushButton::clicked, this, &CommentList::expandAll);
    connect(m_controls.collapseAll, &QPushButton::clicked, this, &CommentList::collapseAll);
    connect(m_controls.deleteNodes, &QPushButton::clicked, this,
            &CommentList::deleteCheckedComments);
    ImageTabs* tabs = &m_host.tabs;
    connect(tabs, &ImageTabs::tabAdded, this, &CommentList::redrawTree);
    connect(tabs, &ImageTabs::allTabsDeleted, this, &CommentList::redrawTree);
    // Switching tabs commits the typing step that is open on the previous tab.
    connect(tabs, &ImageTabs::currentTabChanged, this, &CommentList::endTyping);
    m_controls.expandAll->setEnabled(false);
    m_controls.collapseAll->setEnabled(false);
    m_controls.deleteNodes->setEnabled(false);
}

CommentList::~CommentList() {
    // Typing that is still open becomes a committed history step before the list goes.
    endTyping();
}

// Builds the new list in tab order, reusing the group whose key is the tab and creating one for a
// tab without a group; groups left in old belong to no tab and are deleted. Example: groups for A
// and B with tabs B and C give B reused, C new, A deleted, in the order B, C.
void CommentList::syncGroups() {
    QList<CommentListGroup*> groups;
    QList<CommentListGroup*> old = m_groups;
    for (int i = 0; i < m_host.tabs.count(); ++i) {
        ImageTab* tab = m_host.tabs.at(i);
        const auto found =
            std::find_if(old.begin(), old.end(), [tab](auto* g) { return g->key() == tab; });
        if (found != old.end()) {
            groups.append(*found);
            old.erase(found);
            continue;
        }
        auto* group = new CommentListGroup(m_content, tab);
        connect(group, &CommentListGroup::toggled, this, &CommentList::redrawTree);
        connect(group, &CommentListGroup::rowsChanged, this, [this] {
            redrawTree();
            updateDeleteButton();
        });
        connect(group, &CommentListGroup::checkClicked, this, &CommentList::updateDeleteButton);
        connect(group, &CommentListGroup::textTyped, this,
                [this, group](CommentListRow* row) { rowTyped(group, row); });
        connect(group, &CommentListGroup::typingEnded, this, &CommentList::endTyping);
        // A tab that is destroyed loses its group at once through tabGone, without waiting for the
        // next sync.
        connect(tab, &QObject::destroyed, this, &CommentList::tabGone);
        groups.append(group);
    }
    qDeleteAll(old);
    m_groups = groups;
}

// Only the pointer is compared, because the tab is already being destroyed.
void CommentList::tabGone(QObject* tab) {
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i]->key() == tab) {
            delete m_groups.takeAt(i);
            break;
        }
    }
    redrawTree();
    updateDeleteButton();
}

void CommentList::redrawTree() {
    syncGroups();
    const bool any = !m_groups.isEmpty();
    m_controls.expandAll->setEnabled(any);
    m_controls.collapseAll->setEnabled(any);
    if (!any) {
        m_sheet->hide();
        m_listEnd = 0;
        m_content->resize(m_controls.scrollBox->viewport()->width(), 0);
        return;
    }
    fitWidths();
    // A redraw scrolls the list back to the top.
    m_controls.scrollBox->verticalScrollBar()->setValue(0);
    // Layout starts 20 pixels down; each group's place advances y, and the value returned by the
    // last group becomes the list's end.
    int y = 20;
    int end = y;
    for (CommentListGroup* group : std::as_const(m_groups))
        end = group->place(y, &y);
    m_listEnd = end;
    // The sheet is 20 pixels narrower than the box.
    m_sheet->resize(m_controls.scrollBox->width() - 20, m_listEnd);
    m_sheet->lower();
    m_sheet->show();
    m_content->resize(m_controls.scrollBox->viewport()->width(), m_listEnd);
}

// While no stamp width is known (negative), the memo starts at 104; with a stamp width of 80 it
// starts at 184.
int CommentList::memoLeft() const {
    return std::max(0, m_stampWidth) + 104;
}

void CommentList::fitWidths() {
    // m_resizing keeps a nested call from running while a fit is in progress.
    if (m_resizing)
        return;
    m_resizing = true;
    const int scrollWidth = m_controls.scrollBox->width();
    const int sheetWidth = scrollWidth - 20;
    // The stamp width is taken once, from the first row of the first group that has rows, and kept
    // afterwards.
    if (m_stampWidth < 0) {
        for (const CommentListGroup* group : std::as_const(m_groups)) {
            if (!group->rows().isEmpty()) {
                m_stampWidth = group->rows().first()->stampWidth();
                break;
            }
        }
    }
    m_sheet->resize(sheetWidth, m_listEnd);
    for (CommentListGroup* group : std::as_const(m_groups))
        group->setWidths(sheetWidth, scrollWidth, memoLeft());
    m_content->resize(m_controls.scrollBox->viewport()->width(), m_listEnd);
    m_resizing = false;
}

bool CommentList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_controls.scrollBox && event->type() == QEvent::Resize && !m_groups.isEmpty())
        fitWidths();
    return QObject::eventFilter(watched, event);
}

void CommentList::setAllExpanded(bool expanded) {
    for (CommentListGroup* group : std::as_const(m_groups))
        group->setExpanded(expanded);
    redrawTree();
}

void CommentList::expandAll() {
    setAllExpanded(true);
}

void CommentList::collapseAll() {
    setAllExpanded(false);
}

// Null rows are skipped; the button is enabled while at least one row is checked.
void CommentList::updateDeleteButton() {
    bool any = false;
    for (const CommentListGroup* group : std::as_const(m_groups))
        for (const auto& row : group->rows())
            any = any || (row && row->checked());
    m_controls.deleteNodes->setEnabled(any);
}

void CommentList::rowTyped(CommentListGroup* group, CommentListRow* row) {
    ImageTab* tab = group->tab();
    const int index = tab ? tab->indexOf(row->comment()) : -1;
    // Only master comments are edited from the list; a row whose comment has left the tab, or is
    // linked to another, changes nothing.
    if (index < 0 || !tab->comment(index).isMaster())
        return;
    // The first keystroke on a tab opens a history step, and typing on another tab first commits
    // the step of the previous one.
    if (m_typingTab != tab) {
        endTyping();
        m_typingTab = tab;
        tab->history().begin();
    }
    tab->setCommentText(index, row->typedText(), CommentEditing::timeStampNow());
    Comment& c = tab->comment(index);
    const QRect before = c.repaintRect();
    // With auto size on, the comment is redrawn fitted on the display canvas, which can change its
    // repaint rectangle.
    if (m_host.prefs.AutoSizeAdjust) {
        auto canvas = tab->displayCanvas();
        c.drawComment(*canvas, *tab, true);
    }
    // The text shows at once, fitted or not; the area it had is painted
    // too, in case the box became lower.
    tab->repaintArea(before | c.repaintRect());
}

void CommentList::endTyping() {
    // The pointer is cleared before committing, so a repeated call does nothing.
    ImageTab* tab = m_typingTab;
    m_typingTab = nullptr;
    if (tab)
        tab->history().commit(QStringLiteral("Edit Comment Text"));
}

void CommentList::deleteCheckedComments() {
    endTyping();
    // Tabs are held by QPointer, so a tab closed while the question is shown is skipped.
    QList<QPair<QPointer<ImageTab>, QList<const void*>>> work;
    for (const CommentListGroup* group : std::as_const(m_groups)) {
        QList<const void*> checked;
        for (const auto& row : group->rows())
            if (row && row->checked())
                checked.append(row->comment());
        if (!checked.isEmpty() && group->tab())
            work.append({group->tab(), checked});
    }
    if (work.isEmpty())
        return;
    if (m_host.prompter.confirm(
            QStringLiteral("Are you sure you want to delete selected comment(s)?"),
            Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    m_host.beforeDelete();
    for (const auto& [tab, checked] : work)
        if (tab)
            deleteChecked(*tab, checked);
    redrawTree();
    updateDeleteButton();
}

// All deletions on one tab form one history step. A master with no linked comments is deleted
// alone; otherwise the user is asked for each comment whether its whole group should go, and on No
// a master first hands its role to its first linked comment.
void CommentList::deleteChecked(ImageTab& tab, const QList<const void*>& checked) {
    const QSet<const void*> marked(checked.begin(), checked.end());
    tab.history().begin();
    // From the last: the positions still to visit stay valid, unless a
    // group went, which the count check skips.
    for (int i = tab.count() - 1; i >= 0; --i) {
        // Comments are matched by address; a group deletion can shrink the list below i, and such
        // positions are skipped.
        if (i >= tab.count() || !marked.contains(&tab.comment(i)))
            continue;
        const Comment& c = tab.comment(i);
        const int master = c.isMaster() ? i : c.LinkedTo;
        if (c.isMaster() && tab.linkedTo(i).isEmpty()) {
            tab.deleteComment(i);
        } else if (m_host.prompter.confirm(
                       QStringLiteral("Do want you to delete all linked comments? "),
                       Prompter::Buttons::YesNo) == Prompter::Answer::Yes) {
            tab.deleteGroup(master);
        } else {
            if (c.isMaster())
                tab.promoteFirstLinked(i);
            tab.deleteComment(i);
        }
    }
    tab.history().commit(QStringLiteral("Delete Comments"));
}

// Follows the order of sent; a tab with no group is left out, and each row gives its number, stamp
// and typed text.
QList<BodyText::Tab> CommentList::bodyTabs(const QList<ImageTab*>& sent) const {
    QList<BodyText::Tab> tabs;
    for (const ImageTab* key : sent) {
        const auto found = std::find_if(m_groups.begin(), m_groups.end(),
                                        [key](const auto* g) { return g->key() == key; });
        if (found == m_groups.end())
            continue;
        const CommentListGroup* group = *found;
        BodyText::Tab tab{group->label(), {}};
        for (const auto& row : group->rows())
            tab.comments.append({row->number(), row->stampText(), row->typedText()});
        tabs.append(tab);
    }
    return tabs;
}
