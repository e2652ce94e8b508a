/*
 * Builds one image tab's group: a header widget holding the expander, the tab's caption and a
 * line, plus one row per comment and a label of marks. The rows and the marks label are children
 * of the list's content widget, not of the group. The group follows the tab through captionChanged
 * and commentsEdited, and syncRows matches rows to comments by address. place lays out the header,
 * the rows and the marks from the top down. setWidths caches the widths so that rows made later by
 * syncRows get the same ones.
 */
#include "app/CommentListGroup.h"

#include "document/ImageTab.h"
#include "document/MarkShape.h"

#include <QHash>
#include <QLabel>
#include <QToolButton>

// m_key keeps the tab's address as a bare pointer, which stays set after the tab is destroyed,
// unlike the QPointer m_tab, so the group can still be matched to its tab then.
CommentListGroup::CommentListGroup(QWidget* content, ImageTab* tab)
    : QWidget(content)
    , m_key(tab)
    , m_tab(tab)
    , m_content(content) {
    setObjectName(QStringLiteral("CommentGroup"));
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("ListToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setFocusPolicy(Qt::NoFocus);
    m_toggle->setFixedSize(11, 11);
    m_toggle->setIconSize(QSize(11, 11));
    m_toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    m_toggle->move(20, 1);
    // A click only flips the state and emits toggled; the group does not lay itself out again
    // here.
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        setExpanded(!m_expanded);
        Q_EMIT toggled();
    });
    showExpander();

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ListLabel"));
    m_label->setAutoFillBackground(true);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_label->setPalette(palette);
    // The label starts 11 pixels right of the toggle's right edge: the toggle at x 20 and 11 wide
    // has right() 30, so the label sits at x 41.
    m_label->move(m_toggle->geometry().right() + 1 + 10, 0);
    m_label->setText(tab->caption());

    m_line = new QLabel(this);
    m_line->setObjectName(QStringLiteral("ListLine"));
    m_line->setScaledContents(true);
    m_line->setPixmap(QPixmap(QStringLiteral(":/icons/list-line.svg")));
    m_line->setFixedHeight(1);
    m_line->move(15, 20);

    // Parented to the content widget so it can sit below the rows; place decides when it is shown.
    m_marks = new QLabel(content);
    m_marks->setObjectName(QStringLiteral("markEntries"));
    m_marks->setAccessibleName(QStringLiteral("Steps and text labels"));
    m_marks->setTextFormat(Qt::PlainText);
    m_marks->setVisible(false);

    connect(tab, &ImageTab::captionChanged, m_label, &QLabel::setText);
    connect(tab, &ImageTab::commentsEdited, this, &CommentListGroup::tabChanged);
    // Builds the first rows; rowsChanged is not emitted from the constructor.
    syncRows();
}

// Rows and the marks label belong to the content widget and would outlive the group without these
// deletes; a QPointer the content widget already cleared gives null, and deleting null does
// nothing.
CommentListGroup::~CommentListGroup() {
    delete m_marks.data();
    for (const auto& row : std::as_const(m_rows))
        delete row.data();
}

ImageTab* CommentListGroup::tab() const {
    return m_tab;
}

void CommentListGroup::setExpanded(bool expanded) {
    m_expanded = expanded;
    showExpander();
}

void CommentListGroup::showExpander() {
    m_toggle->setIcon(QIcon(m_expanded ? QStringLiteral(":/icons/list-expanded.svg")
                                       : QStringLiteral(":/icons/list-collapsed.svg")));
    m_toggle->setToolTip(m_expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    m_toggle->setAccessibleName(m_toggle->toolTip());
}

void CommentListGroup::tabChanged() {
    if (syncRows())
        Q_EMIT rowsChanged();
}

bool CommentListGroup::syncRows() {
    // Without the tab or the content widget there is nothing to follow, and false means no
    // rowsChanged.
    if (!m_tab || !m_content)
        return false;
    const AnnotatedImage& image = *m_tab;
    // Rows stay with their comment, check mark and all, whatever place it
    // moves to; a comment that went takes its row along.
    QHash<const Comment*, CommentListRow*> old;
    // Indexes the current rows by the comment each shows; rows whose widget is gone (null
    // QPointer) are dropped.
    for (const auto& row : std::as_const(m_rows))
        if (row)
            old.insert(row->comment(), row);
    QList<QPointer<CommentListRow>> rows;
    rows.reserve(image.count());
    // A different count already means a change. Otherwise it takes a new row or a kept row at
    // another index: two comments A, B that swap places keep the count at 2, but index 0 now finds
    // B's row, so changed is set.
    bool changed = old.size() != image.count();
    for (int i = 0; i < image.count(); ++i) {
        const Comment& c = image.comment(i);
        // take removes the match, so whatever is left in old after the loop belongs to comments
        // that went.
        CommentListRow* row = old.take(&c);
        if (!row) {
            row = new CommentListRow(m_content, &c);
            row->resize(std::max(0, m_scrollWidth), CommentListRow::Height);
            row->setWidths(m_scrollWidth - 76, m_memoLeft, memoWidth());
            // Stays hidden until place shows it in an expanded group.
            row->setVisible(false);
            connect(row, &CommentListRow::checkClicked, this, &CommentListGroup::checkClicked);
            connect(row, &CommentListRow::textTyped, this, &CommentListGroup::textTyped);
            connect(row, &CommentListRow::typingEnded, this, &CommentListGroup::typingEnded);
            changed = true;
        } else if (m_rows.value(i) != row) {
            changed = true;
        }
        // Kept rows are refreshed too, so number, stamp, link state and text follow edits to the
        // comment.
        row->showComment(c);
        rows.append(row);
    }
    for (CommentListRow* gone : std::as_const(old))
        delete gone;
    m_rows = std::move(rows);
    // adjustSize gives the label the height that place uses to find where the group ends.
    const QString marks = MarkShape::listEntries(image.marks()).join(QLatin1Char('\n'));
    if (marks != m_marks->text()) {
        changed = true;
        m_marks->setText(marks);
        m_marks->adjustSize();
    }
    return changed;
}

int CommentListGroup::place(int y, int* next) {
    // The widget goes one pixel above y so the toggle, at y 1 inside it, has its top at y;
    // toggleTop below already reads the new position.
    move(0, y - 1);
    y += HeaderHeight;
    int end = y;
    const int lineTop = toggleTop() + 19;
    for (int i = 0; i < m_rows.size(); ++i) {
        CommentListRow* row = m_rows[i];
        if (!m_expanded) {
            row->hide();
            continue;
        }
        // Rows hang from the line: a group placed at y 100 has toggleTop 100 and lineTop 119, so
        // row 0 is at 124 and row 1 at 166.
        y = lineTop + CommentListRow::Height * i + 5;
        row->move(0, y);
        if (row->isHidden())
            row->show();
    }
    if (m_expanded && !m_rows.isEmpty()) {
        // 47 is a row's 42 plus a 5 pixel gap: with the last row at 166, *next becomes 213 and the
        // end 214. A collapsed group leaves y at its header bottom, y + 29.
        y += 47;
        end = y + 1;
    }
    const bool marks = m_expanded && !m_marks->text().isEmpty();
    m_marks->setVisible(marks);
    if (marks) {
        // With no rows the marks start where a first row would.
        y = std::max(y, lineTop + 5);
        m_marks->move(48, y);
        y += m_marks->height() + 8;
        end = y + 1;
    }
    *next = y;
    return end;
}

void CommentListGroup::setWidths(int sheetWidth, int scrollWidth, int memoLeft) {
    // New rows take the widths when they come: a layout that changed no
    // width costs nothing per row.
    if (sheetWidth == m_sheetWidth && scrollWidth == m_scrollWidth && memoLeft == m_memoLeft)
        return;
    m_sheetWidth = sheetWidth;
    m_scrollWidth = scrollWidth;
    m_memoLeft = memoLeft;
    // The header is 21 high; the line and the label end 32 and 58 pixels short of the sheet's
    // width.
    resize(std::max(0, scrollWidth), 21);
    m_line->setFixedWidth(std::max(0, sheetWidth - 32));
    m_label->setFixedWidth(std::max(0, sheetWidth - 58));
    for (const auto& row : std::as_const(m_rows)) {
        row->resize(std::max(0, scrollWidth), CommentListRow::Height);
        row->setWidths(scrollWidth - 76, memoLeft, memoWidth());
    }
}

int CommentListGroup::memoWidth() const {
    // The memos start at w + 104 (w: the first time stamp's width) and end
    // w + 150 short of the list's width, clear of the sheet's edge.
    return m_scrollWidth - (m_memoLeft - 104) - 150;
}

int CommentListGroup::toggleTop() const {
    return y() + m_toggle->y();
}

QString CommentListGroup::label() const {
    return m_label->text();
}
