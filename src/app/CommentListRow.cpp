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
    CheckBox = new QCheckBox(this);
    CheckBox->setObjectName(QStringLiteral("CommentCheck"));
    CheckBox->setFixedWidth(13);
    CheckBox->move(40, 2);
    connect(CheckBox, &QCheckBox::clicked, this, &CommentListRow::checkClicked);

    Icon = new QLabel(this);
    Icon->setObjectName(QStringLiteral("CommentIcon"));
    Icon->setFixedSize(20, 18);
    Icon->move(62, 2);

    Header = whiteLabel(this, "CommentHeader");
    Header->move(93, 1);
    Stamp = whiteLabel(this, "CommentTimeStamp");
    Stamp->move(93, 18);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("CommentText"));
    Memo->setFixedHeight(36);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setTabChangesFocus(true);
    Memo->installEventFilter(this);
    connect(Memo, &QPlainTextEdit::textChanged, this, &CommentListRow::memoChanged);

    Separator = new QLabel(this);
    Separator->setObjectName(QStringLiteral("CommentLine"));
    Separator->setScaledContents(true);
    Separator->setPixmap(picture(QStringLiteral("list-line")));
    Separator->setFixedHeight(1);
    Separator->move(40, 38);
}

void CommentListRow::showComment(const Comment& c) {
    m_comment = &c;
    m_number = c.number();
    const QString header = QStringLiteral("Comment %1").arg(c.number());
    if (Header->text() != header) {
        Header->setText(header);
        Header->adjustSize();
        CheckBox->setAccessibleName(QStringLiteral("Select ") + header);
        Memo->setAccessibleName(header);
    }
    if (Stamp->text() != c.TimeStamp) {
        Stamp->setText(c.TimeStamp);
        Stamp->adjustSize();
    }
    if (m_master != c.isMaster() || Icon->pixmap().isNull()) {
        m_master = c.isMaster();
        Icon->setPixmap(
            picture(m_master ? QStringLiteral("comment-own") : QStringLiteral("comment-linked")));
    }
    Memo->setEnabled(m_master);
    if (typedText() != c.Text) {
        const QSignalBlocker quiet(Memo); // not typed by the user
        Memo->setPlainText(toMemo(c.Text));
    }
}

void CommentListRow::setWidths(int separatorWidth, int memoLeft, int memoWidth) {
    Separator->setFixedWidth(std::max(0, separatorWidth));
    Memo->setGeometry(memoLeft, 0, std::max(0, memoWidth), 36);
}

bool CommentListRow::checked() const {
    return CheckBox->isChecked();
}

QString CommentListRow::typedText() const {
    return fromMemo(Memo->toPlainText());
}

QString CommentListRow::toMemo(const QString& text) {
    QString lines = text;
    return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString CommentListRow::fromMemo(const QString& text) {
    QString lines = text;
    return lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void CommentListRow::memoChanged() {
    if (Memo->document()->characterCount() - 1 > MaxTextLength) {
        const QSignalBlocker quiet(Memo);
        QTextCursor cursor = Memo->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(MaxTextLength, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    Q_EMIT textTyped(this);
}

bool CommentListRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo && event->type() == QEvent::FocusOut)
        Q_EMIT typingEnded();
    return QWidget::eventFilter(watched, event);
}
