/*
 * Shows one comment as a row of controls at fixed offsets. showComment refreshes the number, time
 * stamp, icon and text only where they differ from what is shown. Text typed in the memo is capped
 * at MaxTextLength and reported through textTyped. Focus leaving the memo is reported through
 * typingEnded. Clicks on the check box are passed on as checkClicked.
 */
#include "app/CommentListRow.h"

#include "document/Comment.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace {

QPixmap picture(const QString& name) {
    return QPixmap(QStringLiteral(":/icons/%1.svg").arg(name));
}

// A label drawn on a white background.
QLabel* whiteLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

CommentListRow::CommentListRow(QWidget* content, const Comment* comment)
    : QWidget(content)
    , m_comment(comment) {
    setObjectName(QStringLiteral("CommentRow"));
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("CommentCheck"));
    m_check->setFixedWidth(13);
    m_check->move(40, 2);
    // clicked comes from the user, not from setChecked.
    connect(m_check, &QCheckBox::clicked, this, &CommentListRow::checkClicked);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("CommentIcon"));
    m_icon->setFixedSize(20, 18);
    m_icon->move(62, 2);

    m_header = whiteLabel(this, "CommentHeader");
    m_header->move(93, 1);
    m_stamp = whiteLabel(this, "CommentTimeStamp");
    m_stamp->move(93, 18);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("CommentText"));
    m_memo->setFixedHeight(36);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setTabChangesFocus(true);
    // The row filters its own memo to see it lose the focus.
    m_memo->installEventFilter(this);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &CommentListRow::memoChanged);

    m_separator = new QLabel(this);
    m_separator->setObjectName(QStringLiteral("CommentLine"));
    m_separator->setScaledContents(true);
    m_separator->setPixmap(picture(QStringLiteral("list-line")));
    m_separator->setFixedHeight(1);
    m_separator->move(40, 38);
}

void CommentListRow::showComment(const Comment& c) {
    m_comment = &c;
    m_number = c.number();
    const QString header = QStringLiteral("Comment %1").arg(c.number());
    // Text, size and accessible names change only when the number does.
    if (m_header->text() != header) {
        m_header->setText(header);
        m_header->adjustSize();
        m_check->setAccessibleName(QStringLiteral("Select ") + header);
        m_memo->setAccessibleName(header);
    }
    if (m_stamp->text() != c.TimeStamp) {
        m_stamp->setText(c.TimeStamp);
        m_stamp->adjustSize();
    }
    // The null pixmap catches the first call: m_master starts true, so an own comment would
    // otherwise get no icon.
    if (m_master != c.isMaster() || m_icon->pixmap().isNull()) {
        m_master = c.isMaster();
        m_icon->setPixmap(
            picture(m_master ? QStringLiteral("comment-own") : QStringLiteral("comment-linked")));
    }
    // Only master comments can be edited.
    m_memo->setEnabled(m_master);
    // The comparison is done in CR LF form, so a memo whose text is already the comment's keeps
    // its cursor; the blocker keeps this from being reported as typed.
    if (typedText() != c.Text) {
        const QSignalBlocker quiet(m_memo); // not typed by the user
        m_memo->setPlainText(toMemo(c.Text));
    }
}

void CommentListRow::setWidths(int separatorWidth, int memoLeft, int memoWidth) {
    // Negative widths, as before any widths are known, become 0.
    m_separator->setFixedWidth(std::max(0, separatorWidth));
    m_memo->setGeometry(memoLeft, 0, std::max(0, memoWidth), 36);
}

bool CommentListRow::checked() const {
    return m_check->isChecked();
}

QString CommentListRow::typedText() const {
    return fromMemo(m_memo->toPlainText());
}

QString CommentListRow::toMemo(const QString& text) {
    QString lines = text;
    // Example: "a\r\nb" becomes "a\nb" for the memo, and fromMemo turns it back into "a\r\nb".
    return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString CommentListRow::fromMemo(const QString& text) {
    QString lines = text;
    return lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void CommentListRow::memoChanged() {
    // characterCount includes the document's closing paragraph mark, hence the - 1; the limit
    // counts each LF break as one character. The text from MaxTextLength to the end is cut with
    // signals blocked, so the cut does not re-enter here.
    if (m_memo->document()->characterCount() - 1 > MaxTextLength) {
        const QSignalBlocker quiet(m_memo);
        QTextCursor cursor = m_memo->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(MaxTextLength, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    Q_EMIT textTyped(this);
}

bool CommentListRow::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on to the base filter as well, not consumed.
    if (watched == m_memo && event->type() == QEvent::FocusOut)
        Q_EMIT typingEnded();
    return QWidget::eventFilter(watched, event);
}

QString CommentListRow::stampText() const {
    return m_stamp->text();
}

int CommentListRow::stampWidth() const {
    return m_stamp->width();
}
