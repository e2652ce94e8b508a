#pragma once

#include "app/CommentListRow.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class ImageTab;

// One image tab's group in the comment list: the header strip with the
// expander, the tab's name and the line below it, and a row per comment.
// The header strip is the group widget; the rows are widgets of the list.
class CommentListGroup : public QWidget {
    Q_OBJECT
public:
    // The height of the header, and of a row.
    static constexpr int HeaderHeight = 29;

    CommentListGroup(QWidget* content, ImageTab* tab);
    ~CommentListGroup() override;

    // Never dereferenced once the tab is gone.
    const QObject* key() const { return m_key; }
    ImageTab* tab() const;

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The rows follow the tab's comments: one per comment in list order,
    // new ones unchecked, each showing its comment.  True when rows came
    // or went.
    bool syncRows();
    const QList<QPointer<CommentListRow>>& rows() const { return m_rows; }

    // Lays the group out from `y` (its expander's top); returns the list
    // end below it, and in *next where the next group starts.
    int place(int y, int* next);
    void setWidths(int sheetWidth, int scrollWidth, int memoLeft);

    // The expander's top in the list.
    int toggleTop() const;

    // The tab's name as the header shows it.
    QString label() const;

Q_SIGNALS:
    // The expander was clicked.
    void toggled();
    void rowsChanged();
    void checkClicked();
    void textTyped(CommentListRow* row);
    void typingEnded();

private:
    void showExpander();
    int memoWidth() const;
    void tabChanged();

    const QObject* m_key;
    QToolButton* m_toggle = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_line = nullptr;
    // The steps and text labels, after the comments.
    QPointer<QLabel> m_marks;
    QPointer<ImageTab> m_tab;
    QPointer<QWidget> m_content;
    QList<QPointer<CommentListRow>> m_rows;
    bool m_expanded = true;
    int m_memoLeft = -1, m_scrollWidth = -1, m_sheetWidth = -1;
};
