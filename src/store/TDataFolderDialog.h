#pragma once

#include <QDialog>

class Prompter;
class QSettings;
class TPathsPage;
class TPVDM;

// The preferences in their data-folder mode, as start-up opens them when
// the data folder is missing: the page "Paths" with OK and Cancel.  OK
// runs the data-folder change and closes unless it failed.
class TDataFolderDialog : public QDialog {
    Q_OBJECT
public:
    TDataFolderDialog(TPVDM& dm, Prompter& prompter, QSettings& settings,
                      QWidget* parent = nullptr);

    TPathsPage* page() const { return m_page; }

    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    TPathsPage* m_page = nullptr;
};
