#pragma once

#include <QValidator>

// Keeps a line edit's text on one line.  A line edit takes line breaks
// from the clipboard as they are, and a break in an address, a name or a
// subject would end the header line it goes into; so a pasted (or set)
// break never stays: a run of breaks becomes one blank, or ", " in a field
// of addresses, where each pasted line is usually one address.  Other
// control characters are dropped, a tab becomes a blank.  Everything else
// is accepted as typed.
class SingleLineValidator : public QValidator {
    Q_OBJECT
public:
    enum class Breaks { Blank, ListSeparator };

    explicit SingleLineValidator(Breaks breaks, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    // The text as the validator leaves it.
    static QString oneLine(const QString& text, Breaks breaks);

private:
    Breaks m_breaks;
};
