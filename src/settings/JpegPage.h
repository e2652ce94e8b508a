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

    QSpinBox* seJPEGQuality = nullptr;

private:
    Preferences& m_prefs;
    bool m_loading = false;
};
