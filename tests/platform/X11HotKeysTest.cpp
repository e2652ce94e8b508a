// Global hot keys through real X key grabs in the shared test session.

#include "X11TestSupport.h"

namespace {

// --- Hot keys ---------------------------------------------------------------

// A lock key switched on for a while; the session gets it back as it was.
class LockKeyOn {
public:
    explicit LockKeyOn(const QString& key)
        : m_key(key) {
        if (!m_key.isEmpty())
            xdotool({QStringLiteral("key"), m_key});
    }
    ~LockKeyOn() {
        if (!m_key.isEmpty())
            xdotool({QStringLiteral("key"), m_key});
    }

private:
    QString m_key;
};

bool lockIsOn(const QString& name) {
    const QString state = run(QStringLiteral("xset"), {QStringLiteral("q")});
    return QRegularExpression(name + QStringLiteral(":\\s+on")).match(state).hasMatch();
}

QList<int> pressed(QSignalSpy& spy, const QString& keys) {
    xdotool({QStringLiteral("key"), keys});
    // Waits for the first id (or in vain, when none is to come), then for
    // any that should not come, until the server has handled the stroke.
    (void)waitUntil([&spy] { return !spy.isEmpty(); }, QStringLiteral("a hot key"), 3000);
    const qsizetype first = spy.size();
    (void)staysTrue([&] { return spy.size() == first; }, QStringLiteral("one hot key a stroke"));
    QList<int> ids;
    for (const QList<QVariant>& arguments : std::as_const(spy))
        ids << arguments.at(0).toInt();
    spy.clear();
    return ids;
}

using X11HotKeysTest = X11Test;

TEST_F(X11HotKeysTest, PressFiresItsIdWhateverTheLockKeys) {
    auto keys = createX11GlobalHotKeys();
    ASSERT_TRUE(keys);
    ASSERT_TRUE(keys->registerKey(1, XK_F1, Qt::ControlModifier));
    ASSERT_TRUE(keys->registerKey(2, XK_F2, Qt::ControlModifier | Qt::ShiftModifier));
    QSignalSpy spy(keys.get(), &GlobalHotKeys::activated);

    struct Case {
        const char* lockKey;
        const char* lockName;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"Num_Lock", "Num Lock"}, Case{"Caps_Lock", "Caps Lock"}}) {
        SCOPED_TRACE(c.lockKey);
        LockKeyOn lock(QString::fromLatin1(c.lockKey));
        if (*c.lockName) {
            ASSERT_TRUE(lockIsOn(QString::fromLatin1(c.lockName)));
        }
        EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+F1")), QList<int>{1});
        EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+shift+F2")), QList<int>{2});
    }
    // Another combination of the same key is not ours.
    EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+alt+F1")), QList<int>());
}

TEST_F(X11HotKeysTest, FiresWhileOneOfOurWindowsHasTheFocus) {
    auto keys = createX11GlobalHotKeys();
    ASSERT_TRUE(keys);
    ASSERT_TRUE(keys->registerKey(7, XK_F1, Qt::ControlModifier));
    QSignalSpy spy(keys.get(), &GlobalHotKeys::activated);

    // Counts the F1 events that reach it: none may, the stroke is ours.
    class Widget : public QWidget {
    public:
        int f1Events = 0;

    protected:
        void keyPressEvent(QKeyEvent* event) override { f1Events += event->key() == Qt::Key_F1; }
        void keyReleaseEvent(QKeyEvent* event) override { f1Events += event->key() == Qt::Key_F1; }
    } widget;
    widget.setGeometry(700, 300, 200, 150);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
             QString::number(widget.winId())});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));

    EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+F1")), QList<int>{7});
    EXPECT_EQ(widget.f1Events, 0);
}

TEST_F(X11HotKeysTest, RefusedSilentlyWhileAnotherProgramHoldsIt) {
    auto keys = createX11GlobalHotKeys();
    ASSERT_TRUE(keys);
    {
        // It holds the plain combination only, so our grabs with the lock
        // keys succeed and must be given back.
        Helper other(grabKeyProgram(),
                     {QStringLiteral("--exact"), QStringLiteral("ctrl"), QStringLiteral("F1")});
        ASSERT_EQ(other.line(), QStringLiteral("grabbed"));
        EXPECT_FALSE(keys->registerKey(1, XK_F1, Qt::ControlModifier));
    }
    {
        Helper other(grabKeyProgram(), {QStringLiteral("ctrl"), QStringLiteral("F1")});
        EXPECT_EQ(other.line(), QStringLiteral("grabbed")) << "a refused key holds nothing";
    }
    ASSERT_TRUE(keys->registerKey(1, XK_F1, Qt::ControlModifier)) << "free again";
    QSignalSpy spy(keys.get(), &GlobalHotKeys::activated);
    EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+F1")), QList<int>{1});
}

TEST_F(X11HotKeysTest, UnregisteringAndDestroyingReleaseTheKey) {
    const auto otherGets = [] {
        Helper other(grabKeyProgram(), {QStringLiteral("ctrl"), QStringLiteral("F1")});
        return other.line() == QLatin1String("grabbed");
    };
    auto keys = createX11GlobalHotKeys();
    ASSERT_TRUE(keys);
    ASSERT_TRUE(keys->registerKey(1, XK_F1, Qt::ControlModifier));
    EXPECT_FALSE(otherGets());
    EXPECT_FALSE(keys->registerKey(2, XK_F1, Qt::ControlModifier)) << "one id per combination";
    EXPECT_FALSE(keys->registerKey(3, XK_F2, Qt::MetaModifier)) << "no such hot key modifier";

    keys->unregisterKey(1);
    EXPECT_TRUE(otherGets());

    ASSERT_TRUE(keys->registerKey(1, XK_F2, Qt::ControlModifier));
    ASSERT_TRUE(keys->registerKey(1, XK_F1, Qt::ControlModifier)) << "moves id 1 to Ctrl+F1";
    EXPECT_FALSE(otherGets());
    {
        Helper other(grabKeyProgram(), {QStringLiteral("ctrl"), QStringLiteral("F2")});
        EXPECT_EQ(other.line(), QStringLiteral("grabbed")) << "Ctrl+F2 let go";
    }
    keys.reset();
    EXPECT_TRUE(otherGets());
}

} // namespace
