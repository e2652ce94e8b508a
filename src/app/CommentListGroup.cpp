#include "app/CommentListGroup.h"

#include "document/ImageTab.h"

#include <QHash>
#include <QLabel>
#include <QToolButton>

CommentListGroup::CommentListGroup(QWidget* content, ImageTab* tab)
    : QWidget(content)
    , m_key(tab)
    , m_tab(tab)
    , m_content(content) {
    setObjectName(QStringLiteral("CommentGroup"));
    ListToggle = new QToolButton(this);
    ListToggle->setObjectName(QStringLiteral("ListToggle"));
    ListToggle->setAutoRaise(true);
    ListToggle->setFocusPolicy(Qt::NoFocus);
    ListToggle->setFixedSize(11, 11);
    ListToggle->setIconSize(QSize(11, 11));
    ListToggle->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    ListToggle->move(20, 1);
    connect(ListToggle, &QToolButton::clicked, this, [this] {
        setExpanded(!m_expanded);
        Q_EMIT toggled();
    });
    showExpander();

    ListLabel = new QLabel(this);
    ListLabel->setObjectName(QStringLiteral("ListLabel"));
    ListLabel->setAutoFillBackground(true);
    QPalette palette = ListLabel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    ListLabel->setPalette(palette);
    ListLabel->move(ListToggle->geometry().right() + 1 + 10, 0);
    ListLabel->setText(tab->caption());

    ListLine = new QLabel(this);
    ListLine->setObjectName(QStringLiteral("ListLine"));
    ListLine->setScaledContents(true);
    ListLine->setPixmap(QPixmap(QStringLiteral(":/icons/list-line.svg")));
    ListLine->setFixedHeight(1);
    ListLine->move(15, 20);

    connect(tab, &ImageTab::captionChanged, ListLabel, &QLabel::setText);
    connect(tab, &ImageTab::commentsEdited, this, &CommentListGroup::tabChanged);
    syncRows();
}

CommentListGroup::~CommentListGroup() {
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
    ListToggle->setIcon(QIcon(m_expanded ? QStringLiteral(":/icons/list-expanded.svg")
                                         : QStringLiteral(":/icons/list-collapsed.svg")));
    ListToggle->setToolTip(m_expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    ListToggle->setAccessibleName(ListToggle->toolTip());
}

void CommentListGroup::tabChanged() {
    if (syncRows())
        Q_EMIT rowsChanged();
}

bool CommentListGroup::syncRows() {
    if (!m_tab || !m_content)
        return false;
    const AnnotatedImage& image = *m_tab;
    // Rows stay with their comment, check mark and all, whatever place it
    // moves to; a comment that went takes its row along.
    QHash<const Comment*, CommentListRow*> old;
    for (const auto& row : std::as_const(m_rows))
        if (row)
            old.insert(row->comment(), row);
    QList<QPointer<CommentListRow>> rows;
    rows.reserve(image.count());
    bool changed = old.size() != image.count();
    for (int i = 0; i < image.count(); ++i) {
        const Comment& c = image.comment(i);
        CommentListRow* row = old.take(&c);
        if (!row) {
            row = new CommentListRow(m_content, &c);
            row->resize(std::max(0, m_scrollWidth), CommentListRow::Height);
            row->setWidths(m_scrollWidth - 76, m_memoLeft, memoWidth());
            row->setVisible(false);
            connect(row, &CommentListRow::checkClicked, this, &CommentListGroup::checkClicked);
            connect(row, &CommentListRow::textTyped, this, &CommentListGroup::textTyped);
            connect(row, &CommentListRow::typingEnded, this, &CommentListGroup::typingEnded);
            changed = true;
        } else if (m_rows.value(i) != row) {
            changed = true;
        }
        row->showComment(c);
        rows.append(row);
    }
    for (CommentListRow* gone : std::as_const(old))
        delete gone;
    m_rows = std::move(rows);
    return changed;
}

int CommentListGroup::place(int y, int* next) {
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
        y = lineTop + CommentListRow::Height * i + 5;
        row->move(0, y);
        if (row->isHidden())
            row->show();
    }
    if (m_expanded && !m_rows.isEmpty()) {
        y += 47;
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
    resize(std::max(0, scrollWidth), 21);
    ListLine->setFixedWidth(std::max(0, sheetWidth - 32));
    ListLabel->setFixedWidth(std::max(0, sheetWidth - 58));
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
    return y() + ListToggle->y();
}
