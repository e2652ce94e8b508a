#include "app/CommentEditing.h"

#include "common/Prompter.h"
#include "document/Canvas.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int GripSize = 13;
constexpr int MaxCommentLength = 60000;

// The resize grip: the familiar three diagonal ridges.
QPixmap gripPicture() {
    QPixmap pixmap(GripSize, GripSize);
    pixmap.fill(QColor(0xEC, 0xE9, 0xD8));
    QPainter painter(&pixmap);
    for (int i = 0; i < 3; ++i) {
        const int offset = 3 + 4 * i;
        painter.setPen(Qt::white);
        painter.drawLine(offset, GripSize - 1, GripSize - 1, offset);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawLine(offset + 1, GripSize - 1, GripSize - 1, offset + 1);
        painter.drawLine(offset + 2, GripSize - 1, GripSize - 1, offset + 2);
    }
    return pixmap;
}

// Comments keep CR LF line breaks; the editor works with LF.
QString toEditor(const QString& text) {
    QString lines = text;
    return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString fromEditor(const QString& text) {
    QString lines = text.left(MaxCommentLength);
    return lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

Qt::CursorShape shapeOf(DrawingInteraction::Cursor cursor) {
    switch (cursor) {
    case DrawingInteraction::Cursor::Hand:
        return Qt::PointingHandCursor;
    case DrawingInteraction::Cursor::IBeam:
        return Qt::IBeamCursor;
    case DrawingInteraction::Cursor::Drag:
        return Qt::ClosedHandCursor;
    case DrawingInteraction::Cursor::Default:
        break;
    }
    return Qt::ArrowCursor;
}

QAction* addEntry(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

CommentEditing::CommentEditing(Host host, QWidget* window, const QList<QAction*>& imageActions)
    : QObject(window)
    , m_host(std::move(host))
    , m_window(window) {
    CommentMemo = new QPlainTextEdit(window);
    CommentMemo->setObjectName(QStringLiteral("CommentMemo"));
    CommentMemo->setAccessibleName(QStringLiteral("Comment text"));
    CommentMemo->setFrameShape(QFrame::NoFrame);
    CommentMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CommentMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CommentMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    CommentMemo->hide();
    connect(CommentMemo, &QPlainTextEdit::textChanged, this, &CommentEditing::CommentMemoChange);

    Panel2 = new QFrame(window);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedSize(GripSize, GripSize);
    Panel2->hide();
    imgResize = new QLabel(Panel2);
    imgResize->setObjectName(QStringLiteral("imgResize"));
    imgResize->setFixedSize(GripSize, GripSize);
    imgResize->setPixmap(gripPicture());
    imgResize->setCursor(Qt::SizeFDiagCursor);
    imgResize->installEventFilter(this);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(50);
    connect(Timer2, &QTimer::timeout, this, &CommentEditing::Timer2Timer);

    mnuArrow = new QMenu(window);
    mnuArrow->setObjectName(QStringLiteral("mnuArrow"));
    ArrowProperties = addEntry(mnuArrow, "ArrowProperties", QStringLiteral("&Properties"));
    mnuArrow->addSeparator();
    ArrowDelete = addEntry(mnuArrow, "ArrowDelete", QStringLiteral("&Delete"));

    mnuText = new QMenu(window);
    mnuText->setObjectName(QStringLiteral("mnuText"));
    TextProperties = addEntry(mnuText, "TextProperties", QStringLiteral("&Properties"));
    mnuText->addSeparator();
    EditText1 = addEntry(mnuText, "EditText1", QStringLiteral("&Edit"));
    mnuText->addSeparator();
    TextDelete = addEntry(mnuText, "TextDelete", QStringLiteral("&Delete"));

    mnuImage = new QMenu(window);
    mnuImage->setObjectName(QStringLiteral("mnuImage"));
    const QStringList imageTexts = {QStringLiteral("&Save image"),
                                    QStringLiteral("&Copy Image to Clipboard"),
                                    QStringLiteral("&Delete image")};
    for (int i = 0; i < imageTexts.size() && i < imageActions.size(); ++i) {
        QAction* entry = mnuImage->addAction(imageTexts[i]);
        entry->setObjectName(imageActions[i]->objectName() + QStringLiteral("Image"));
        connect(entry, &QAction::triggered, imageActions[i], &QAction::trigger);
        mnuImage->addSeparator();
    }
    ImageClear = addEntry(mnuImage, "ImageClear", QStringLiteral("C&lear"));

    connect(ArrowProperties, &QAction::triggered, this, &CommentEditing::Properties1Click);
    connect(TextProperties, &QAction::triggered, this, &CommentEditing::Properties1Click);
    connect(ArrowDelete, &QAction::triggered, this, &CommentEditing::Delete1Click);
    connect(TextDelete, &QAction::triggered, this, &CommentEditing::Delete1Click);
    connect(EditText1, &QAction::triggered, this, &CommentEditing::EditText1Click);
    connect(ImageClear, &QAction::triggered, this, &CommentEditing::bnClearClick);
}

CommentEditing::~CommentEditing() = default;

ImageTab* CommentEditing::tab() const {
    return m_host.currentTab();
}

ImageTab* CommentEditing::editedTab() const {
    return m_editTab ? m_editTab.data() : tab();
}

void CommentEditing::attach(ImageTab* tab) {
    ImageView* view = tab->view();
    const auto forCurrent = [this, tab](void (CommentEditing::*handler)(QMouseEvent*)) {
        return [this, tab, handler](QMouseEvent* event) {
            if (tab == this->tab())
                (this->*handler)(event);
        };
    };
    connect(view, &ImageView::mousePressed, this, forCurrent(&CommentEditing::ImageMouseDown));
    connect(view, &ImageView::mouseMoved, this, forCurrent(&CommentEditing::ImageMouseMove));
    connect(view, &ImageView::mouseReleased, this, forCurrent(&CommentEditing::ImageMouseUp));
    connect(view, &ImageView::mouseDoubleClicked, this, forCurrent(&CommentEditing::ImageDblClick));
}

void CommentEditing::tabClosing(ImageTab* closing) {
    if (m_stepTab == closing)
        m_stepTab = nullptr; // its history goes with it
    if (m_editTab == closing) {
        CommentMemo->hide();
        Panel2->hide();
        Timer2->stop();
        m_resizing = false;
        parkControls();
    }
    if (closing == tab())
        State.reset();
}

void CommentEditing::parkControls() {
    // Back to the window: the editor must not go down with a tab's page.
    CommentMemo->setParent(m_window);
    Panel2->setParent(m_window);
    CommentMemo->hide();
    Panel2->hide();
    m_editTab = nullptr;
}

void CommentEditing::PageControl1Changing() {
    EndCommentEdit();
}

void CommentEditing::pageChanged() {
    EndCommentEdit(); // on the tab that was shown
    Timer2->stop();
    m_resizing = false;
    closeStep(); // a drag or resize the page change cut short
    if (m_editTab && m_editTab != tab())
        parkControls();
    State.reset();
}

QString CommentEditing::timeStampNow() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    // The long time format without the time zone a comment has no use for.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    const QString time = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), time);
}

void CommentEditing::setViewCursor(ImageTab* tab, Qt::CursorShape shape) {
    if (tab && tab->view()->cursor().shape() != shape)
        tab->view()->setCursor(shape);
}

QMenu* CommentEditing::attachedMenu() const {
    switch (State.attachedMenu()) {
    case DrawingInteraction::Menu::Arrow:
        return mnuArrow;
    case DrawingInteraction::Menu::Text:
        return mnuText;
    case DrawingInteraction::Menu::Image:
        break;
    }
    return mnuImage;
}

void CommentEditing::applyEffects(ImageTab* tab, const DrawingInteraction::Effects& effects) {
    if (effects.cursorChanged)
        setViewCursor(tab, shapeOf(effects.cursor));
    if (effects.editIndex >= 0)
        BeginCommentEdit(effects.editIndex);
}

// ---- Mouse on the picture -------------------------------------------------

void CommentEditing::ImageMouseDown(QMouseEvent* event) {
    ImageTab* current = tab();
    if (!current || !m_host.drawMode())
        return;
    EndCommentEdit();
    const auto effects = State.press(*current, event->position().toPoint(), event->button());
    if (State.dragging() || State.bandActive())
        openStep(current, QStringLiteral("Move Comment"));
    applyEffects(current, effects);
}

void CommentEditing::openStep(ImageTab* on, const QString& text) {
    closeStep();
    m_stepTab = on;
    m_stepText = text;
    on->history().begin();
}

void CommentEditing::closeStep(const QString& text) {
    if (ImageTab* on = std::exchange(m_stepTab, nullptr))
        on->history().commit(text.isEmpty() ? m_stepText : text);
}

void CommentEditing::ImageMouseMove(QMouseEvent* event) {
    ImageTab* current = tab();
    if (!current || !m_host.drawMode())
        return;
    if (m_resizing)
        imgResizeMouseMove(event->globalPosition().toPoint());
    applyEffects(current, State.move(*current, event->position().toPoint()));
}

void CommentEditing::ImageMouseUp(QMouseEvent* event) {
    ImageTab* current = tab();
    if (!current || !m_host.drawMode())
        return;
    const QString kind = State.draggingBox()   ? QStringLiteral("Move Comment")
                         : State.draggingTip() ? QStringLiteral("Move Arrow")
                                               : QStringLiteral("New Comment");
    const int before = current->count();
    const auto effects = State.release(*current, event->position().toPoint(), event->button(),
                                       m_host.prefs.look, timeStampNow());
    const bool linked = current->count() > before && !current->comment(before).isMaster();
    if (m_stepTab == current)
        closeStep(linked ? QStringLiteral("Link Comment") : kind);
    applyEffects(current, effects);
    if (event->button() == Qt::RightButton)
        attachedMenu()->popup(event->globalPosition().toPoint());
}

void CommentEditing::ImageDblClick(QMouseEvent* event) {
    ImageTab* current = tab();
    if (current && m_host.drawMode())
        State.doubleClick(*current, event->position().toPoint());
}

// ---- In-place editor ------------------------------------------------------

void CommentEditing::BeginCommentEdit(int index) {
    ImageTab* current = tab();
    if (!current || !CommentMemo->isHidden() || index < 0 || index >= current->count() ||
        !current->comment(index).isMaster())
        return;
    Comment& c = current->comment(index);
    {
        auto canvas = current->displayCanvas();
        c.drawLink(*canvas);
        c.drawComment(*canvas, *current);
    }
    blankGripStrip(current, index);
    current->displayChanged(c.repaintRect());

    placeEditor(current, index);
    {
        const QSignalBlocker quiet(CommentMemo);
        CommentMemo->setPlainText(toEditor(c.Text));
    }
    CommentMemo->moveCursor(QTextCursor::End);
    CommentMemo->setEnabled(true);
    CommentMemo->show();
    CommentMemo->raise();
    CommentMemo->setFocus();
    m_gripTag = index;
    // Typing until the editor closes is one step.
    openStep(current, QStringLiteral("Edit Comment Text"));
    Panel2->move(CommentMemo->x() + CommentMemo->width() - GripSize - 2,
                 CommentMemo->y() + CommentMemo->height() - 1);
    Panel2->show();
    Panel2->raise();
}

void CommentEditing::placeEditor(ImageTab* current, int index) {
    const Comment& c = current->comment(index);
    // Children of the picture: they scroll with it.
    if (CommentMemo->parentWidget() != current->view()) {
        CommentMemo->setParent(current->view());
        Panel2->setParent(current->view());
    }
    m_editTab = current;
    CommentMemo->setFont(Canvas::fontFor(c.FontName, c.FontSize));
    QPalette palette = CommentMemo->palette();
    const QColor paper =
        c.FontBackgroundColor == ColourNone ? QColor(Qt::white) : toQColor(c.FontBackgroundColor);
    palette.setColor(QPalette::Base, paper);
    palette.setColor(QPalette::Text, toQColor(c.FontColor));
    CommentMemo->setPalette(palette);
    CommentMemo->setGeometry(editorArea(c));
}

void CommentEditing::blankGripStrip(ImageTab* current, int index) {
    if (index < 0 || index >= current->count())
        return;
    const Comment& c = current->comment(index);
    auto canvas = current->displayCanvas();
    const DrawState saved = canvas->state();
    canvas->setPen(c.FontBackgroundColor, c.PenWidth);
    canvas->setBrush(c.FontBackgroundColor);
    canvas->rectangle(c.BoxLeft - 3, c.BoxTop + c.BoxHeight - 14, c.BoxLeft + c.BoxWidth + 3,
                      c.BoxTop + c.BoxHeight + 3);
    canvas->setPen(saved.PenColor, c.PenWidth);
    canvas->setBrush(saved.BrushColor);
}

void CommentEditing::EndCommentEdit() {
    Panel2->hide();
    if (CommentMemo->isHidden())
        return;
    CommentMemo->setEnabled(false);
    CommentMemo->hide();
    ImageTab* edited = editedTab();
    if (!edited) {
        closeStep();
        return;
    }
    const int index = m_gripTag;
    if (index >= 0 && index < edited->count() && m_host.prefs.AutoSizeAdjust) {
        auto canvas = edited->displayCanvas();
        edited->comment(index).drawComment(*canvas, *edited, true);
    }
    // Also without the size adjustment the typed text shows at once.
    edited->redrawComments();
    closeStep();
}

void CommentEditing::CommentMemoChange() {
    ImageTab* current = editedTab();
    if (m_inMemoChange || !current || m_gripTag < 0 || m_gripTag >= current->count())
        return;
    m_inMemoChange = true;
    if (CommentMemo->document()->characterCount() - 1 > MaxCommentLength) {
        QTextCursor cursor = CommentMemo->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(MaxCommentLength, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Through the tab, so the comment list shows the text as it is typed.
    current->setCommentText(m_gripTag, fromEditor(CommentMemo->toPlainText()), timeStampNow());
    UpdateComment(m_gripTag);
    m_inMemoChange = false;
}

void CommentEditing::EditText1Click() {
    if (ImageTab* current = tab())
        BeginCommentEdit(State.target(*current));
}

// ---- Resize grip ----------------------------------------------------------

bool CommentEditing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgResize) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            imgResizeMouseDown(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseMove:
            imgResizeMouseMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            imgResizeMouseUp();
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CommentEditing::imgResizeMouseDown(const QPoint& globalPos) {
    ImageTab* current = editedTab();
    if (!current || m_gripTag < 0 || m_gripTag >= current->count())
        return;
    const bool wasIdle = !m_resizing;
    m_resizing = true;
    current->setResizing(true);
    if (wasIdle) {
        const Comment& c = current->comment(m_gripTag);
        m_resizeStart = globalPos;
        m_startSize = QSize(c.BoxWidth, c.BoxHeight);
        m_panelStart = Panel2->pos();
        EndCommentEdit();
        openStep(current, QStringLiteral("Resize Comment"));
        Panel2->show();
    }
    Timer2->start();
}

void CommentEditing::imgResizeMouseMove(const QPoint& globalPos) {
    ImageTab* current = editedTab();
    if (!m_resizing || !current || m_gripTag < 0 || m_gripTag >= current->count())
        return;
    Comment& c = current->comment(m_gripTag);
    const GripStep step =
        gripResize(c, m_startSize, globalPos - m_resizeStart, current->displayImage().size());
    c.BoxWidth = step.size.width();
    c.BoxHeight = step.size.height();
    c.updateGeometry();
    if (!step.correction.isNull())
        QCursor::setPos(globalPos - step.correction);
    Panel2->move(m_panelStart + step.travel);
    Timer2->start();
}

void CommentEditing::imgResizeMouseUp() {
    ImageTab* current = editedTab();
    m_resizing = false;
    Timer2->stop();
    if (!current)
        return;
    current->setResizing(false);
    current->redrawComments();
    closeStep();
}

void CommentEditing::Timer2Timer() {
    Timer2->stop();
    ImageTab* current = editedTab();
    if (!current || m_gripTag < 0 || m_gripTag >= current->count())
        return;
    current->redrawComments();
    blankGripStrip(current, m_gripTag);
    const Comment& c = current->comment(m_gripTag);
    current->displayChanged(c.repaintRect());
    CommentMemo->resize(editorArea(c).size());
}

// ---- Comment commands -----------------------------------------------------

void CommentEditing::Properties1Click() {
    ImageTab* current = tab();
    if (!current)
        return;
    int index = State.target(*current);
    if (index < 0)
        return;
    if (!current->comment(index).isMaster()) {
        index = current->comment(index).LinkedTo;
        State.select(index);
    }
    EndCommentEdit();
    setViewCursor(current, Qt::ArrowCursor);
    Comment& c = current->comment(index);
    CommentLook look;
    giveLook(c, look);
    if (!m_host.editCommentLook(look))
        return;
    CommentRecord fields = c.record();
    takeLook(fields, look);
    current->history().record(QStringLiteral("Comment Properties"), [&] {
        current->setProperties(index, fields, Comment::Propagate::Always);
        if (m_host.prefs.AutoSizeAdjust) {
            auto canvas = current->displayCanvas();
            c.drawComment(*canvas, *current, true);
        }
        current->redrawComments();
    });
}

void CommentEditing::Delete1Click() {
    ImageTab* current = tab();
    if (!current)
        return;
    const int index = State.target(*current);
    if (index < 0)
        return;
    EndCommentEdit();
    const Comment& c = current->comment(index);
    const int master = c.isMaster() ? index : c.LinkedTo;
    current->history().begin();
    if (c.isMaster() && current->linkedTo(index).isEmpty()) {
        Delete1Click2(index);
    } else if (m_host.prompter.confirm(
                   QStringLiteral("Do want you to delete all linked comments? "),
                   Prompter::Buttons::YesNo) == Prompter::Answer::Yes) {
        current->deleteGroup(master);
    } else if (c.isMaster()) {
        const QList<int> heirs = current->linkedTo(index);
        current->promoteFirstLinked(index);
        for (int heir : heirs)
            UpdateComment(heir);
        Delete1Click2(index);
    } else {
        Delete1Click2(index);
    }
    current->history().commit(QStringLiteral("Delete Comment"));
    State.clearSelection();
}

void CommentEditing::Delete1Click2(int index) {
    ImageTab* current = tab();
    if (!current || index < 0 || index >= current->count())
        return;
    setViewCursor(current, Qt::ArrowCursor);
    if (m_editTab == current && index <= m_gripTag)
        m_gripTag = index == m_gripTag ? -1 : m_gripTag - 1;
    current->history().record(QStringLiteral("Delete Comment"),
                              [&] { current->deleteComment(index); });
    State.clearSelection();
}

void CommentEditing::UpdateComment(int index) {
    ImageTab* current = tab();
    if (!current || index < 0 || index >= current->count())
        return;
    Comment& c = current->comment(index);
    if (!c.isMaster())
        c.Text = Comment::linkText(c.LinkedTo);
}

void CommentEditing::bnClearClick() {
    ImageTab* current = tab();
    if (!current)
        return;
    EndCommentEdit();
    if (m_host.prompter.confirm(QStringLiteral("Are you sure you want to clear all the comments?"),
                                Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    m_gripTag = -1;
    current->history().record(QStringLiteral("Clear Comments"),
                              [&] { current->clearComments(m_host.prefs.look); });
    State.clearSelection();
}
