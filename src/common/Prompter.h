#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

// Every message box, input box and file dialog of the program goes through
// this interface.  The desktop build shows real dialogs; tests hand in a
// scripted prompter that records the question and answers from a script.
class Prompter {
public:
    enum class Answer { Ok, Yes, No, Cancel };
    enum class Buttons { YesNo, YesNoCancel };

    virtual ~Prompter() = default;

    virtual void error(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    virtual Answer confirm(const QString& text, Buttons buttons) = 0;

    // An error box whose `details` (a tool's output, a log) wait behind a
    // "Show Details" button, so the message itself stays short.  The
    // default shows the text alone.
    virtual void errorWithDetails(const QString& text, const QString& details);

    // A message box with OK and Cancel and the given look; true for OK.
    // The default asks a Yes/No question instead.
    enum class Icon { Error, Warning, Information };
    virtual bool okCancel(Icon icon, const QString& text);
    // A message box with only OK under a caption of its own ("Database
    // Repair Report").  The default shows an information box.
    virtual void report(const QString& caption, const QString& text);

    // An input box; no value when the user cancels.
    virtual std::optional<QString> input(const QString& caption, const QString& prompt,
                                         const QString& value, int maxLength) = 0;

    // A choice of one of `items` (a list that cannot be typed into); the
    // index chosen, no value when the user cancels.  The default declines.
    virtual std::optional<int> choose(const QString& caption, const QString& prompt,
                                      const QStringList& items);

    // File and folder dialogs; an empty string when the user cancels.
    // Filters are Qt's form: "Pictavo Files (*.pv);;JPEG Files (*.jpg)".  The
    // save dialog adds the extension of the chosen filter to a bare name
    // and asks before replacing a file.
    virtual QString openFileName(const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& folder,
                                 const QString& fileName, const QString& filter) = 0;
    virtual QString folderName(const QString& caption, const QString& folder) = 0;

    // A colour dialog opened on `initial`; no value when the user cancels.
    virtual std::optional<QColor> pickColour(const QColor& initial) = 0;
};

// Texts use "\r" for line breaks as they were written for message boxes;
// the dialogs here show them as ordinary line breaks.
QString messageText(const QString& text);
