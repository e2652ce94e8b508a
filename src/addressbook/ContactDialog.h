#pragma once

#include <QDialog>

class Prompter;
class QLineEdit;
class QPushButton;

// The contact editor of the own address book: a name and an address, both
// required; OK only with a valid address.
class ContactDialog : public QDialog {
    Q_OBJECT
public:
    explicit ContactDialog(Prompter& prompter, QWidget* parent = nullptr);

    static constexpr char InvalidText[] = "The Email Address is invalid.";

    void setValues(const QString& name, const QString& address);
    QString name() const;
    QString address() const;

    QLineEdit* edName = nullptr;
    QLineEdit* edEmail = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

public Q_SLOTS:
    void bnOKClick();
    void UpdateOK();
    void edNameChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Prompter& m_prompter;
};
