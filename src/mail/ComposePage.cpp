/*
 * A compose page widget laid out by hand. createControls builds the From combo, three recipient
 * fields each with an inner check button, the subject field, an attachment view and the body memo,
 * and resizeEvent places them from ComposeLayout on every resize. The page answers the reads
 * sending makes (toText, subject, bodyMemoLines and the rest) and keeps m_lists, one parsed
 * address list per recipient field, in step with the typed text. Recipient resolution goes through
 * PageDialogs. The From combo mirrors the account table and is refilled on each show, with
 * m_refillingFrom keeping the refill from changing the selected account.
 */
#include "mail/ComposePage.h"

#include "accounts/AccountTable.h"
#include "addressbook/OwnAddressBook.h"
#include "addressbook/RecipientPicker.h"
#include "common/Prompter.h"
#include "mail/ComposeLayout.h"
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

// Pixel layout: fields start 72 from the left, and rows are 23 high and 28 apart, the first 8 from
// the top. So From sits at y 8, To, CC and BCC at 36, 64 and 92, and Subject at 120.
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
    // The picker edits its own lists. They are copied back only when it is accepted, so a cancel
    // leaves the caller's lists as they were and returns false.
    bool pick(std::array<QStringList, 3>& lists) override {
        m_picker.setLists(lists);
        if (m_picker.pick() != QDialog::Accepted)
            return false;
        lists = m_picker.lists();
        return true;
    }
    void warnTooLong(const QString& text) override { m_prompter.warning(text); }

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
    // Without a host store the page makes and owns one with an empty path, so the address book
    // always has a store to read.
    if (!store) {
        m_noStore = std::make_unique<MessageStore>(QString());
        store = m_noStore.get();
    }
    m_book = std::make_unique<OwnAddressBook>(*store, m_host.system);
    createControls();
    // The picker is handed the address book, so it must be made after m_book.
    recipientPicker = new RecipientPicker(*m_book, m_host.prompter, this);
}

ComposePage::~ComposePage() = default;

QLineEdit* ComposePage::recipientField(int index, const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(RecipientFields::MaxLength);
    edit->setAccessibleName(recipientFieldLabel(index));
    // The field's own button sits inside it, at its right end.
    auto* button = new QToolButton(edit);
    button->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    button->setCursor(Qt::ArrowCursor);
    button->setToolTip(QStringLiteral("Check the ") + recipientFieldLabel(index).chopped(1) +
                       QStringLiteral(" recipients"));
    button->setAccessibleName(button->toolTip());
    button->setFixedSize(RowHeight - 4, RowHeight - 4);
    // The right text margin of 21 px is two more than the 19 px button, so typed text stops short
    // of the button.
    edit->setTextMargins(0, 0, RowHeight - 2, 0);
    btnResolve[index] = button;
    // The inner button and the label button of every field both run the same resolution, which
    // covers all three fields at once.
    connect(button, &QToolButton::clicked, this, &ComposePage::edRecipientsButtonClick);
    return edit;
}

void ComposePage::createControls() {
    // Five rows of 28 below the top margin plus 4: 8 + 140 + 4 = 152 px.
    setMinimumHeight(Top + 5 * RowStep + 4);
    lblFrom = new QLabel(QStringLiteral("From:"), this);
    cbfrom = new QComboBox(this);
    cbfrom->setObjectName(QStringLiteral("cbfrom"));
    cbfrom->setAccessibleName(QStringLiteral("From:"));
    lblFrom->setBuddy(cbfrom);
    static const char* const fieldNames[] = {"edRecipients", "edCCRecipients", "edBCCRecipients"};
    static const char* const buttonNames[] = {"btnTo", "btnCC", "btnBCC"};
    std::array<QLineEdit*, 3> fields{};
    for (int f = 0; f < 3; ++f) {
        btnRecipients[f] = new QPushButton(recipientFieldLabel(f), this);
        btnRecipients[f]->setObjectName(QLatin1String(buttonNames[f]));
        fields[f] = recipientField(f, fieldNames[f]);
        connect(btnRecipients[f], &QPushButton::clicked, this,
                &ComposePage::edRecipientsButtonClick);
        // f is captured by value, so each field updates only its own list.
        connect(fields[f], &QLineEdit::textChanged, this, [this, f] { fieldChanged(f); });
    }
    edRecipients = fields[0];
    edCCRecipients = fields[1];
    edBCCRecipients = fields[2];
    btnSubject = new QPushButton(QStringLiteral("Subject:"), this);
    btnSubject->setObjectName(QStringLiteral("btnSubject"));
    edSubject = new QLineEdit(this);
    edSubject->setObjectName(QStringLiteral("edSubject"));
    edSubject->setMaxLength(RecipientFields::SubjectMaxLength);
    edSubject->setAccessibleName(QStringLiteral("Subject:"));

    lblAttachments = new QLabel(QStringLiteral("Attachments:"), this);
    lblAttachments->adjustSize();
    edAttachments = new QToolButton(this);
    edAttachments->setObjectName(QStringLiteral("edAttachments"));
    edAttachments->setText(QStringLiteral("..."));
    edAttachments->setToolTip(QStringLiteral("Attachments:"));
    edAttachments->setAccessibleName(QStringLiteral("Attachments:"));
    edAttachments->setFixedSize(RowHeight, RowHeight);
    lvAttachments = new QListWidget(this);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setAccessibleName(QStringLiteral("Attachments:"));
    lvAttachments->setViewMode(QListView::ListMode);
    lvAttachments->setIconSize(QSize(16, 16));
    lvAttachments->setSelectionMode(QAbstractItemView::NoSelection);
    lvAttachments->setFocusPolicy(Qt::NoFocus);

    tsEmailBody = new QWidget(this);
    tsEmailBody->setObjectName(QStringLiteral("tsEmailBody"));
    Memo1 = new QPlainTextEdit(tsEmailBody);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("EMail Body"));
    auto* bodyLayout = new QVBoxLayout(tsEmailBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(Memo1);
    tsEmailBody->hide(); // until the main window takes it as a page

    connect(cbfrom, &QComboBox::currentIndexChanged, this, &ComposePage::cbFromChange);
    connect(btnSubject, &QPushButton::clicked, this, &ComposePage::btnSubjectClick);
    connect(edAttachments, &QToolButton::clicked, this, &ComposePage::edAttachmentsButtonClick);
}

void ComposePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const ComposeLayout l = ComposeLayout::forWidth(width(), edAttachments->width(),
                                                    lblAttachments->width(), FieldLeft);
    edAttachments->move(l.attachButtonLeft, Top);
    // Widths from ComposeLayout can be negative on a narrow page, so the view is held at 0 and the
    // fields at 40.
    lvAttachments->setGeometry(l.viewLeft, Top, std::max(l.viewWidth, 0), height() - 2 * Top);
    lblAttachments->move(l.labelLeft, Top + 4);
    const int fieldWidth = std::max(l.fieldWidth, 40);
    cbfrom->setGeometry(FieldLeft, Top, fieldWidth, RowHeight);
    lblFrom->setGeometry(8, Top, FieldLeft - 12, RowHeight);
    for (int f = 0; f < 3; ++f) {
        const int y = Top + (f + 1) * RowStep;
        btnRecipients[f]->setGeometry(8, y, FieldLeft - 12, RowHeight);
        field(f)->setGeometry(FieldLeft, y, fieldWidth, RowHeight);
        // Coordinates are inside the field: with the 19 px button, a 300 px field puts it at x
        // 279, y 2.
        btnResolve[f]->move(fieldWidth - btnResolve[f]->width() - 2, 2);
    }
    btnSubject->setGeometry(8, Top + 4 * RowStep, FieldLeft - 12, RowHeight);
    edSubject->setGeometry(FieldLeft, Top + 4 * RowStep, fieldWidth, RowHeight);
}

void ComposePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateMainFromCB(); // the accounts may have changed while the page was away
}

QLineEdit* ComposePage::field(int index) const {
    // Any index other than 0 or 1 gives the BCC field.
    return index == 0 ? edRecipients : index == 1 ? edCCRecipients : edBCCRecipients;
}

QString ComposePage::toText() const {
    return edRecipients->text();
}

QString ComposePage::ccText() const {
    return edCCRecipients->text();
}

QString ComposePage::bccText() const {
    return edBCCRecipients->text();
}

QString ComposePage::subject() const {
    return edSubject->text();
}

void ComposePage::setSubject(const QString& subject) {
    edSubject->setText(subject);
}

QStringList ComposePage::bodyMemoLines() const {
    const QString text = Memo1->toPlainText();
    // An empty memo gives no lines. Otherwise every '\n' cuts, so a trailing break adds an empty
    // last line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void ComposePage::fieldChanged(int index) {
    // While writeField sets the text, the list it already stored is kept instead of the text being
    // parsed again.
    if (!m_writingRecipients)
        m_lists[index] = RecipientFields::messageList(field(index)->text());
}

void ComposePage::edRecipientsChange() {
    fieldChanged(0);
}

void ComposePage::edCCRecipientsChange() {
    fieldChanged(1);
}

void ComposePage::edBCCRecipientsChange() {
    fieldChanged(2);
}

void ComposePage::writeField(int index, const QString& text) {
    // The list is set from the same text first, and the flag then stops the textChanged signal
    // from redoing it through fieldChanged.
    m_lists[index] = RecipientFields::messageList(text);
    m_writingRecipients = true;
    field(index)->setText(text);
    m_writingRecipients = false;
}

bool ComposePage::resolveRecipients() {
    PageDialogs dialogs(m_host.prompter, *recipientPicker);
    // The global resolveRecipients is named with :: because this method has the same name.
    const auto texts = ::resolveRecipients({toText(), ccText(), bccText()}, *m_book,
                                           m_host.prefs.AddNewContactsToPVAB, dialogs);
    // With no result, nothing is written and false is returned.
    if (!texts)
        return false;
    for (int f = 0; f < 3; ++f)
        writeField(f, (*texts)[f]);
    return true;
}

void ComposePage::edRecipientsButtonClick() {
    resolveRecipients();
}

void ComposePage::UpdateMainFromCB() {
    // clear and addItem emit currentIndexChanged, and the flag keeps those signals from reaching
    // accounts.select.
    m_refillingFrom = true;
    cbfrom->clear();
    const AccountTable& accounts = m_host.accounts;
    // Rows are added in the table's order, and the code treats a row index and the table's account
    // index as the same.
    for (const auto& [name, account] : accounts.accounts())
        cbfrom->addItem(account.senderText());
    cbfrom->setCurrentIndex(accounts.selected());
    // The combo is disabled while the default mail client is used.
    cbfrom->setEnabled(!m_host.prefs.UseDefaultEmailClient);
    m_refillingFrom = false;
}

void ComposePage::cbFromChange(int index) {
    // An emptied combo reports -1, which is ignored.
    if (m_refillingFrom || index < 0)
        return;
    m_host.accounts.select(index);
}

void ComposePage::CheckSMTPandFrom() {
    const EmailAccount& account = m_host.accounts.current();
    // Nothing happens when the current account has both an SMTP server and a From address.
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
    // Without an openPreferences callback the request flag is still set and then cleared.
    if (m_host.openPreferences)
        m_host.openPreferences();
}

void ComposePage::ClearRecipients() {
    // Only the address book's selection is cleared; the recipient fields keep their text.
    m_book->clearSelected();
}

void ComposePage::btnSubjectClick() {
    if (!m_host.subject)
        return;
    // choose is given the stored date format and separator. An empty result leaves the subject and
    // the preferences unchanged.
    const auto choice =
        m_host.subject->choose(m_host.prefs.DateFormat, m_host.prefs.DateSeparator, runSubject);
    if (!choice)
        return;
    edSubject->setText(choice->subject);
    // The format and separator the user picked become the new preferences.
    m_host.prefs.DateFormat = choice->format;
    m_host.prefs.DateSeparator = choice->separator;
}

void ComposePage::NewMessage() {
    edSubject->clear();
    // Clearing a field emits textChanged, which resets its list through fieldChanged.
    for (int f = 0; f < 3; ++f)
        field(f)->clear();
    setAttachmentListText(QString());
    Memo1->clear();
    if (m_host.subject)
        m_host.subject->clearSelected();
    ClearRecipients();
}
