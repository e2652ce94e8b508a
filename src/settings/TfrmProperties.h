#pragma once

#include "settings/ControlSnapshot.h"

#include <QDialog>
#include <QFlags>
#include <QImage>
#include <vector>

class ColourBox;
class FontNameBox;
class FontSizeBox;
class PenWidthBox;
class Prompter;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
struct Preferences;

// The preferences dialog.  Its controls are the live preferences: every
// change of a control is written to the Preferences at once, Cancel puts
// back what the controls held when the dialog was shown.  Callers choose
// which pages it shows for the task at hand.
class TfrmProperties : public QDialog {
    Q_OBJECT
public:
    enum class Tab { General = 0x01, Drawing = 0x02, JPEG = 0x04, Database = 0x08, Paths = 0x10 };
    Q_DECLARE_FLAGS(Tabs, Tab)

    TfrmProperties(Preferences& prefs, Prompter& prompter, QWidget* parent = nullptr);
    ~TfrmProperties() override;

    // Runs the dialog modally with the given pages; true when it closed
    // with OK.
    bool showTabs(Tabs visible);

    // Reads the "Drawing" controls from the Preferences again, e.g. after a
    // caller put a comment's look into them.
    void loadDrawingControls();

    // The "Sample Text" of the body or the header did not fit its preview.
    bool fontTooLarge() const { return m_fontTooLarge; }

    // The preview pictures as last drawn, each 143 x 76.
    const QImage& bodySample() const { return m_bodySample; }
    const QImage& headerSample() const { return m_headerSample; }
    const QImage& lineSample() const { return m_lineSample; }

    // Controls, by their names.
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsDrawing = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;
    QLabel* lblHotKeysDifferent = nullptr;

    FontNameBox* cbFontName = nullptr;
    FontSizeBox* cbFontSize = nullptr;
    ColourBox* cbFontColor = nullptr;
    ColourBox* cbFontBackgroundColor = nullptr;
    FontNameBox* cbTitleFontName = nullptr;
    FontSizeBox* cbTitleFontSize = nullptr;
    ColourBox* cbTitleFontColor = nullptr;
    ColourBox* cbTitleColor = nullptr;
    ColourBox* cbLineColor = nullptr;
    PenWidthBox* cbPenWidth = nullptr;
    QComboBox* cbCommentBevel = nullptr;
    QComboBox* cbCommentShadow = nullptr;

    QToolButton* bnPickFontColor = nullptr;
    QToolButton* bnPickFontBackgroundColor = nullptr;
    QToolButton* bnPickTitleFontColor = nullptr;
    QToolButton* bnPickTitleColor = nullptr;
    QToolButton* bnPickLineColor = nullptr;

    QFrame* pnlSample = nullptr;
    QLabel* lblSample = nullptr;
    QFrame* pnlTitleSample = nullptr;
    QLabel* lblTitleSample = nullptr;
    QFrame* pnlLineSample = nullptr;
    QLabel* imgLineSample = nullptr;

public Q_SLOTS:
    void bnOKClick();
    // Cancel, Escape and the close box: the controls and the Preferences
    // get back their values from the time the dialog was shown.
    void reject() override;
    // Redraws the three previews from the controls.
    void UpdatePreview();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormShow();
    void FormActivate();
    void pickColour(ColourBox* box);

    void createPages();
    void createDrawingPage();
    QFrame* createSamplePanel(const QString& name, QLabel*& picture, const QString& pictureName);
    QToolButton* createPickButton(ColourBox* box, const QString& name, const QString& hint);
    void bindDrawingControls();
    // Writes one preference from its control, unless the controls are
    // being loaded from the preferences.
    template <typename T> void store(T Preferences::*member, const T& value);
    void chainTabOrder(const std::vector<QWidget*>& chain);

    // The controls whose values Cancel puts back, in restoring order: a
    // font's size list is refilled when the font changes, so the size
    // comes after its font.
    std::vector<QWidget*> snapshotControls() const;
    QWidget* pageOf(Tab tab) const;

    Preferences& m_prefs;
    Prompter& m_prompter;
    Tabs m_visible = Tab::Drawing;
    ControlSnapshot m_snapshot;
    bool m_loading = false;
    bool m_fontTooLarge = false;
    QImage m_lineBackground;
    QImage m_bodySample;
    QImage m_headerSample;
    QImage m_lineSample;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TfrmProperties::Tabs)
