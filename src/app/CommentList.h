#pragma once

#include "packaging/BodyText.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class CommentListGroup;
class CommentListRow;
class ImageTabs;
class PaperSheet;
class Prompter;
class QPushButton;
class QScrollArea;
class QWidget;
class ImageTab;
struct Preferences;

// The comment list of the "Comments" page: a group per image tab in tab
// order, a row per comment, on a sheet of paper.  It follows the tabs and
// their comments by their signals, so whatever changes comments (drawing,
// editing, deleting, Clear, crop, undo, closing tabs) shows here without
// being told.  Typing in a row edits the comment; checked rows can be
// deleted together.
class CommentList : public QObject {
    Q_OBJECT
public:
    struct Host {
        Prompter& prompter;
        Preferences& prefs;
        ImageTabs& tabs;
        // Before comments are deleted from the list: the in-place editor
        // closes and the selection is forgotten.
        std::function<void()> beforeDelete;
    };
    struct Controls {
        QPushButton* expandAll;   // sbTreeExpandAll
        QPushButton* collapseAll; // sbTreeCollapseAll
        QPushButton* deleteNodes; // sbDeleteCommentNodes
        QScrollArea* scrollBox;   // ScrollBox1, without a widget yet
    };
    CommentList(Host host, Controls controls, QObject* parent = nullptr);
    ~CommentList() override;

    // Lays the whole list out again from the top.
    void redrawTree();
    // The widths follow the list's width.
    void fitWidths();

    // The groups in tab order.
    int groupCount() const { return int(m_groups.size()); }
    CommentListGroup& group(int index) const { return *m_groups[index]; }
    // Where the list ends: the sheet's height.
    int listEnd() const { return m_listEnd; }
    // Per tab of `tabs` (in that order), its label and each comment as its
    // row shows it: what the body of a message sending those tabs lists.
    QList<BodyText::Tab> bodyTabs(const QList<ImageTab*>& tabs) const;

public Q_SLOTS:
    void expandAll();
    void collapseAll();
    void deleteCheckedComments();
    // Delete is enabled while any row is checked.
    void updateDeleteButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The groups follow the tabs: one per tab, in tab order.
    void syncGroups();
    void tabGone(QObject* tab);
    void setAllExpanded(bool expanded);
    void rowTyped(CommentListGroup* group, CommentListRow* row);
    // Typing in a row is one step of the tab's history, ended when the
    // memo loses the focus or before anything else happens.
    void endTyping();
    void deleteChecked(ImageTab& tab, const QList<const void*>& checked);
    int memoLeft() const;

    Host m_host;
    Controls m_controls;
    QWidget* m_content = nullptr;
    // The background: the sheet the list lies on.
    PaperSheet* m_sheet = nullptr;
    QList<CommentListGroup*> m_groups;
    int m_listEnd = 0;
    int m_stampWidth = -1; // the first time stamp's width
    bool m_resizing = false;
    QPointer<ImageTab> m_typingTab;
};
