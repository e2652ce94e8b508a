#pragma once

#include <QWidget>

class QSpinBox;
struct Preferences;

// The preferences page "JPEG": the quality pictures are saved and sent with.
class JpegPage : public QWidget {
    Q_OBJECT
public:
    explicit JpegPage(Preferences& prefs, QWidget* parent = nullptr);

    void loadControls();
    // The control Cancel puts back.
    QSpinBox* qualityBox() const { return m_qualityBox; }

private:
    QSpinBox* m_qualityBox = nullptr;
    Preferences& m_prefs;
    bool m_loading = false;
};
