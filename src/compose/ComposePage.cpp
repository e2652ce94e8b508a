/*
 * Builds and runs the compose panel: a From combo tied to the account table, To, CC and BCC
 * fields, a subject field, an attachment view and a body page that stays hidden here. The controls
 * are placed by hand in resizeEvent, using ComposeLayout and the fixed row constants. For each
 * recipient field the page keeps a parsed list in m_lists that follows the field's text. Resolving
 * recipients goes through ::resolveRecipients: PageDialogs turns its questions into Prompter boxes
 * and the RecipientPicker, and the resolved texts are written back. Host supplies the store,
 * accounts and preferences, plus optional callbacks the page calls when they are set.
 */
#include "compose/ComposePage.h"

#include "accounts/AccountTable.h"
#include "addressbook/OwnAddressBook.h"
#include "addressbook/RecipientPicker.h"
#include "common/Prompter.h"
#include "common/SingleLineValidator.h"
#include "compose/ComposeLayout.h"
#include "mail/RecipientFields.h"
#include "mail/RecipientResolution.h"
#include "settings/Preferences.h"
#include "store/MessageStore.h"
#include "subject/SubjectDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pixel layout: fields start at x 72, and rows are 23 high and 28 apart, starting at y 8. From is
// row 0, To, CC and BCC are rows 1 to 3, and Subject is row 4.
constexpr int FieldLeft = 72;
constexpr int RowHeight = 23;
constexpr int RowStep = 28;
constexpr int Top = 8;

// The questions of a resolution as message boxes, and the picker.
class PageDialogs : public ResolutionDialogs {
public:
    PageDialogs(Prompter& prompter, RecipientPicker& picker)
        : m_prompter(prompter)
        , m_picker(picker) {}
    bool askAddContacts(const QString& question) override {
        return m_prompter.confirm(question, Prompter::Buttons::YesNo) == Prompter::Answer::Yes;
    }
    void reportInvalid(const QString& text) override { m_prompter.information(text); }
    // After a cancel the lists stay as they were; only an accepted picker copies its lists back.
    bool pick(std::array<QStringList, 3>& lists) override {
        m_picker.setLists(lists);
        if (m_picker.pick() != QDialog::Accepted)
            return false;
        lists = m_picker.lists();
        return true;
    }

private:
    Prompter& m_prompter;
    RecipientPicker& m_picker;
};

} // namespace

ComposePage::ComposePage(Host host, QWidget* parent)
    : QWidget(parent)
    , m_host(std::move(host)) {
    setObjectName(QStringLiteral("pnlCompose"));
    MessageStore* store = m_host.store;
    // Without a host store, the page makes and owns a MessageStore built from an empty string, so
    // the address book always has a store to work on.
    if (!store) {
        m_noStore = std::make_unique<MessageStore>(QString());
        store = m_noStore.get();
    }
    m_book = std::make_unique<OwnAddressBook>(*store, m_host.system);
    createControls();
    // Made after the controls: the buttons that use it reach it only when clicked, and by then it
    // exists.
    m_picker = new RecipientPicker(*m_book, m_host.prompter, this);
}

ComposePage::~ComposePage() = default;

void ComposePage::setAttachmentsRunner(std::function<int(AttachmentsDialog&)> run) {
    m_runAttachments = std::move(run);
}

void ComposePage::setSubjectRunner(std::function<int()> run) {
    m_runSubject = std::move(run);
}

QLineEdit* ComposePage::recipientField(int index, const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    // ListSeparator turns pasted lines into comma-separated entries.
    edit->setValidator(new SingleLineValidator(SingleLineValidator::Breaks::ListSeparator, edit));
    edit->setAccessibleName(recipientFieldLabel(index));
    // The field's own button sits inside it, at its right end.
    auto* button = new QToolButton(edit);
    // For example, the field "edRecipients" gets the button "edRecipientsButton".
    button->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    button->setCursor(Qt::ArrowCursor);
    // The tooltip uses the field's label without its last character.
    button->setToolTip(QStringLiteral("Check the ") + recipientFieldLabel(index).chopped(1) +
                       QStringLiteral(" recipients"));
    button->setAccessibleName(button->toolTip());
    // The 19-pixel button sits at the field's right end; the 21-pixel right text margin keeps
    // typed text from running under it.
    button->setFixedSize(RowHeight - 4, RowHeight - 4);
    edit->setTextMargins(0, 0, RowHeight - 2, 0);
    m_checkButtons[index] = button;
    // Both this button and the label button call pickRecipients, which resolves all three fields
    // at once, not only this one.
    connect(button, &QToolButton::clicked, this, &ComposePage::pickRecipients);
    return edit;
}

void ComposePage::createControls() {
    // Five rows: 8 + 5 × 28 + 4 = 152 pixels, just past the Subject row, which ends at 8 + 4 × 28
    // + 23 = 143.
    setMinimumHeight(Top + 5 * RowStep + 4);
    m_fromLabel = new QLabel(QStringLiteral("From:"), this);
    m_fromLabel->setObjectName(QStringLiteral("lblFrom"));
    m_fromCombo = new QComboBox(this);
    m_fromCombo->setObjectName(QStringLiteral("cbfrom"));
    m_fromCombo->setAccessibleName(QStringLiteral("From:"));
    m_fromLabel->setBuddy(m_fromCombo);
    static const char* const fieldNames[] = {"edRecipients", "edCCRecipients", "edBCCRecipients"};
    static const char* const buttonNames[] = {"btnTo", "btnCC", "btnBCC"};
    std::array<QLineEdit*, 3> fields{};
    for (int f = 0; f < 3; ++f) {
        m_recipientButtons[f] = new QPushButton(recipientFieldLabel(f), this);
        m_recipientButtons[f]->setObjectName(QLatin1String(buttonNames[f]));
        fields[f] = recipientField(f, fieldNames[f]);
        connect(m_recipientButtons[f], &QPushButton::clicked, this, &ComposePage::pickRecipients);
        // Every change of a field's text refreshes its parsed list through fieldChanged, including
        // text set from code.
        connect(fields[f], &QLineEdit::textChanged, this, [this, f] { fieldChanged(f); });
    }
    m_toEdit = fields[0];
    m_ccEdit = fields[1];
    m_bccEdit = fields[2];
    m_subjectButton = new QPushButton(QStringLiteral("Subject:"), this);
    m_subjectButton->setObjectName(QStringLiteral("btnSubject"));
    m_subjectEdit = new QLineEdit(this);
    m_subjectEdit->setObjectName(QStringLiteral("edSubject"));
    m_subjectEdit->setMaxLength(RecipientFields::SubjectMaxLength);
    m_subjectEdit->setValidator(
        new SingleLineValidator(SingleLineValidator::Breaks::Blank, m_subjectEdit));
    m_subjectEdit->setAccessibleName(QStringLiteral("Subject:"));

    m_attachmentsLabel = new QLabel(QStringLiteral("Attachments:"), this);
    m_attachmentsLabel->setObjectName(QStringLiteral("lblAttachments"));
    // Sized now, because resizeEvent reads its width to place it.
    m_attachmentsLabel->adjustSize();
    m_attachmentsButton = new QToolButton(this);
    m_attachmentsButton->setObjectName(QStringLiteral("edAttachments"));
    m_attachmentsButton->setText(QStringLiteral("..."));
    m_attachmentsButton->setToolTip(QStringLiteral("Attachments:"));
    m_attachmentsButton->setAccessibleName(QStringLiteral("Attachments:"));
    m_attachmentsButton->setFixedSize(RowHeight, RowHeight);
    m_attachmentView = new QListWidget(this);
    m_attachmentView->setObjectName(QStringLiteral("lvAttachments"));
    m_attachmentView->setAccessibleName(QStringLiteral("Attachments:"));
    m_attachmentView->setViewMode(QListView::ListMode);
    m_attachmentView->setIconSize(QSize(16, 16));
    m_attachmentView->setSelectionMode(QAbstractItemView::NoSelection);
    m_attachmentView->setFocusPolicy(Qt::NoFocus);

    m_bodyPage = new QWidget(this);
    m_bodyPage->setObjectName(QStringLiteral("tsEmailBody"));
    m_bodyEdit = new QPlainTextEdit(m_bodyPage);
    m_bodyEdit->setObjectName(QStringLiteral("Memo1"));
    m_bodyEdit->setAccessibleName(QStringLiteral("EMail Body"));
    auto* bodyLayout = new QVBoxLayout(m_bodyPage);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_bodyEdit);
    m_bodyPage->hide(); // until the main window takes it as a page

    // clear() and addItem() in reloadAccounts also emit this signal; selectAccount ignores it
    // while m_refillingFrom is set.
    connect(m_fromCombo, &QComboBox::currentIndexChanged, this, &ComposePage::selectAccount);
    connect(m_subjectButton, &QPushButton::clicked, this, &ComposePage::buildSubject);
    connect(m_attachmentsButton, &QToolButton::clicked, this, &ComposePage::editAttachments);
}

void ComposePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // For example, with a width of 600, a button of 23, a label of 70 and fields at 72: the button
    // goes to 557, the view to 376 with a width of 181, the label to 301, and the fields get
    // int(229 × 0.95) = 217.
    const ComposeLayout l = ComposeLayout::forWidth(width(), m_attachmentsButton->width(),
                                                    m_attachmentsLabel->width(), FieldLeft);
    m_attachmentsButton->move(l.attachButtonLeft, Top);
    // Negative widths from a narrow panel are clamped: the view to 0, the fields to 40.
    m_attachmentView->setGeometry(l.viewLeft, Top, std::max(l.viewWidth, 0), height() - 2 * Top);
    m_attachmentsLabel->move(l.labelLeft, Top + 4);
    const int fieldWidth = std::max(l.fieldWidth, 40);
    m_fromCombo->setGeometry(FieldLeft, Top, fieldWidth, RowHeight);
    m_fromLabel->setGeometry(8, Top, FieldLeft - 12, RowHeight);
    for (int f = 0; f < 3; ++f) {
        const int y = Top + (f + 1) * RowStep;
        m_recipientButtons[f]->setGeometry(8, y, FieldLeft - 12, RowHeight);
        field(f)->setGeometry(FieldLeft, y, fieldWidth, RowHeight);
        // The check button is a child of the field, so it is placed in the field's own
        // coordinates: 2 pixels in from the right and from the top.
        m_checkButtons[f]->move(fieldWidth - m_checkButtons[f]->width() - 2, 2);
    }
    m_subjectButton->setGeometry(8, Top + 4 * RowStep, FieldLeft - 12, RowHeight);
    m_subjectEdit->setGeometry(FieldLeft, Top + 4 * RowStep, fieldWidth, RowHeight);
}

void ComposePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reloadAccounts(); // the accounts may have changed while the page was away
}

QLineEdit* ComposePage::field(int index) const {
    // Any index other than 0 or 1 gives the BCC field.
    return index == 0 ? m_toEdit : index == 1 ? m_ccEdit : m_bccEdit;
}

QString ComposePage::toText() const {
    return m_toEdit->text();
}

QString ComposePage::ccText() const {
    return m_ccEdit->text();
}

QString ComposePage::bccText() const {
    return m_bccEdit->text();
}

QString ComposePage::subject() const {
    return m_subjectEdit->text();
}

void ComposePage::setSubject(const QString& subject) {
    m_subjectEdit->setText(subject);
}

QStringList ComposePage::bodyMemoLines() const {
    const QString text = m_bodyEdit->toPlainText();
    // An empty body gives no lines; split alone would give one empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void ComposePage::fieldChanged(int index) {
    // Skipped while writeField sets the text, since writeField has already stored the list.
    if (!m_writingRecipients)
        m_lists[index] = RecipientFields::messageList(field(index)->text());
}

void ComposePage::writeField(int index, const QString& text) {
    m_lists[index] = RecipientFields::messageList(text);
    m_writingRecipients = true;
    field(index)->setText(text);
    m_writingRecipients = false;
}

// Resolves the three texts together. When the resolution gives no result, the fields stay as they
// are and false is returned.
bool ComposePage::resolveRecipients() {
    PageDialogs dialogs(m_host.prompter, *m_picker);
    const auto texts = ::resolveRecipients({toText(), ccText(), bccText()}, *m_book,
                                           m_host.prefs.AddNewContactsToPVAB, dialogs);
    if (!texts)
        return false;
    for (int f = 0; f < 3; ++f)
        writeField(f, (*texts)[f]);
    return true;
}

void ComposePage::pickRecipients() {
    resolveRecipients();
}

void ComposePage::reloadAccounts() {
    // Set while refilling: clear() and the first addItem() change the current index, and the 0
    // from addItem would otherwise select the first account in the table.
    m_refillingFrom = true;
    m_fromCombo->clear();
    const AccountTable& accounts = m_host.accounts;
    // Combo rows follow the order of accounts(), and selectAccount passes a row index straight to
    // select().
    for (const auto& [name, account] : accounts.accounts())
        m_fromCombo->addItem(account.senderText());
    m_fromCombo->setCurrentIndex(accounts.selected());
    // The sender cannot be changed while UseDefaultEmailClient is set.
    m_fromCombo->setEnabled(!m_host.prefs.UseDefaultEmailClient);
    m_refillingFrom = false;
}

void ComposePage::selectAccount(int index) {
    // An emptied combo reports -1.
    if (m_refillingFrom || index < 0)
        return;
    m_host.accounts.select(index);
}

void ComposePage::ensureAccountSetUp() {
    const EmailAccount& account = m_host.accounts.current();
    // An account with both an SMTP server and a sender address needs nothing. Otherwise the
    // preferences are opened with the setup-request flag raised, on the page and through the host,
    // for as long as they run.
    if (!account.SMTPServer.isEmpty() && !account.FromEmail.isEmpty())
        return;
    // Cleared on every way out, an error in the dialog included.
    struct Request {
        ComposePage& page;
        explicit Request(ComposePage& p)
            : page(p) {
            set(true);
        }
        ~Request() { set(false); }
        void set(bool on) {
            page.m_accountSetupRequest = on;
            if (page.m_host.setAccountSetupRequest)
                page.m_host.setAccountSetupRequest(on);
        }
    } request(*this);
    if (m_host.openPreferences)
        m_host.openPreferences();
}

void ComposePage::clearSelectedContacts() {
    m_book->clearSelected();
}

void ComposePage::buildSubject() {
    // Without a subject helper the button does nothing.
    if (!m_host.subject)
        return;
    const auto choice =
        m_host.subject->choose(m_host.prefs.DateFormat, m_host.prefs.DateSeparator, m_runSubject);
    if (!choice)
        return;
    m_subjectEdit->setText(choice->subject);
    // The chosen date format and separator are stored in the preferences, so the next call starts
    // from them.
    m_host.prefs.DateFormat = choice->format;
    m_host.prefs.DateSeparator = choice->separator;
}

void ComposePage::newMessage() {
    m_subjectEdit->clear();
    // Clearing a field fires textChanged, so its parsed list is recomputed from the empty text.
    for (int f = 0; f < 3; ++f)
        field(f)->clear();
    setAttachmentListText(QString());
    m_bodyEdit->clear();
    // The subject helper's selection and the address book's selected contacts are reset along with
    // the fields.
    if (m_host.subject)
        m_host.subject->clearSelected();
    clearSelectedContacts();
}
