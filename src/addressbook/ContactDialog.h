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

public Q_SLOTS:
    // OK: both fields trimmed; the dialog closes with a valid address and
    // tells why it stays open without one.
    void confirm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOkButton();
    void updateTitle();

    Prompter& m_prompter;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
