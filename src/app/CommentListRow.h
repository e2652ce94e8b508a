#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class Comment;

// One comment's row in the comment list: check box, icon, "Comment n",
// time stamp, the text to edit (masters only) and the line below.  The row
// widget spans the list's width; its controls sit at their offsets from
// the row top.
class CommentListRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 42;
    static constexpr int MaxTextLength = 60000;

    CommentListRow(QWidget* content, const Comment* comment);

    // The comment the row shows; never dereferenced once it is gone.
    const Comment* comment() const { return m_comment; }
    // Shows the comment's number, time stamp, link state and text; a text
    // the memo holds already is left alone, cursor and all.
    void showComment(const Comment& comment);
    void setWidths(int separatorWidth, int memoLeft, int memoWidth);

    bool checked() const;
    // The number the header shows.
    int number() const { return m_number; }
    // The comment's text as typed in the memo, with CR LF line breaks.
    QString typedText() const;

    // Comments keep CR LF line breaks; the memo works with LF.
    static QString toMemo(const QString& text);
    static QString fromMemo(const QString& text);

    // The time stamp as the row shows it, and the width it takes.
    QString stampText() const;
    int stampWidth() const;

Q_SIGNALS:
    void checkClicked();
    // The user changed the text in the memo.
    void textTyped(CommentListRow* row);
    void typingEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void memoChanged();

    const Comment* m_comment;
    QCheckBox* m_check = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_stamp = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_separator = nullptr;
    bool m_master = true;
    int m_number = 0;
};
