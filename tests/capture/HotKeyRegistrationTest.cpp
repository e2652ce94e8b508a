/*
 * Checks HotKeyRegistration against a fake GlobalHotKeys that logs each register and unregister
 * call as text and can refuse chosen ids. The tests call setKey and setEnabled in different orders
 * and compare the logged calls. A key is registered only when enabled with a key that has a
 * keysym, a key change re-registers, a refusal is left alone until the next key change, activated
 * is filtered by id, and the destructor unregisters only what was registered.
 */
#include "capture/HotKeyRegistration.h"

#include "platform/GlobalHotKeys.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Records every call, and refuses the ids it is told to (as when another
// program holds the combination).
class FakeHotKeys : public GlobalHotKeys {
public:
    QStringList calls;
    std::set<int> refused;

    // Logs the id in decimal and the keysym and modifiers in hex, and returns false for refused
    // ids.
    bool registerKey(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) override {
        calls << QStringLiteral("register %1 %2 %3")
                     .arg(id)
                     .arg(keysym, 0, 16)
                     .arg(modifiers.toInt(), 0, 16);
        return !refused.count(id);
    }
    void unregisterKey(int id) override { calls << QStringLiteral("unregister %1").arg(id); }

    // Returns the log and empties it, so each check sees only the calls made since the last take.
    QStringList takeCalls() { return std::exchange(calls, {}); }
};

// Expected log lines for id 7, in registerKey's format.
const QString ctrlF1 = QStringLiteral("register 7 ffbe 4000000");
const QString ctrlF2 = QStringLiteral("register 7 ffbf 4000000");
const QString unregister = QStringLiteral("unregister 7");

class HotKeyRegistrationTest : public ::testing::Test {
protected:
    FakeHotKeys keys;
};

TEST_F(HotKeyRegistrationTest, StartsDisabledAndRegistersOnlyWhenEnabledWithAKey) {
    HotKeyRegistration key(keys, 7);
    EXPECT_FALSE(key.isEnabled());
    EXPECT_EQ(key.key(), 0);
    EXPECT_FALSE(key.isRegistered());

    key.setEnabled(true); // no key yet
    EXPECT_FALSE(key.isRegistered());
    key.setKey(0x40FF); // no keysym for it
    EXPECT_FALSE(key.isRegistered());
    EXPECT_TRUE(keys.takeCalls().isEmpty());

    key.setEnabled(false);
    key.setKey(0x4070);
    EXPECT_TRUE(keys.takeCalls().isEmpty()) << "a disabled key registers nothing";

    key.setEnabled(true);
    EXPECT_TRUE(key.isRegistered());
    // A second enable leaves the registration as it is.
    key.setEnabled(true);
    EXPECT_EQ(keys.takeCalls(), QStringList{ctrlF1}) << "registered once only";

    key.setEnabled(false);
    key.setEnabled(false);
    EXPECT_FALSE(key.isRegistered());
    EXPECT_EQ(keys.takeCalls(), QStringList{unregister});
}

TEST_F(HotKeyRegistrationTest, KeyChangeWhileEnabledReregisters) {
    HotKeyRegistration key(keys, 7);
    key.setKey(0x4070);
    key.setEnabled(true);
    keys.takeCalls();

    key.setKey(0x4070);
    EXPECT_TRUE(keys.takeCalls().isEmpty()) << "same key: nothing to do";

    key.setKey(0x4071);
    EXPECT_EQ(keys.takeCalls(), (QStringList{unregister, ctrlF2}));
    EXPECT_TRUE(key.isRegistered());

    // Clearing the key unregisters but keeps the registration enabled, so a later key registers
    // again.
    key.setKey(0);
    EXPECT_EQ(keys.takeCalls(), QStringList{unregister});
    EXPECT_FALSE(key.isRegistered());
    EXPECT_TRUE(key.isEnabled());

    // With nothing registered, the new key is registered without an unregister first.
    key.setKey(0xE02E);
    EXPECT_EQ(keys.takeCalls(), QStringList{QStringLiteral("register 7 ffff e000000")});
}

TEST_F(HotKeyRegistrationTest, RefusalIsSilentAndTheNextKeyChangeTriesAgain) {
    HotKeyRegistration key(keys, 7);
    keys.refused.insert(7);
    key.setKey(0x4070);
    key.setEnabled(true);
    EXPECT_FALSE(key.isRegistered());
    EXPECT_EQ(keys.takeCalls(), QStringList{ctrlF1});

    keys.refused.clear();
    key.setKey(0x4071);
    EXPECT_TRUE(key.isRegistered());
    // Nothing was registered, so nothing to unregister first.
    EXPECT_EQ(keys.takeCalls(), QStringList{ctrlF2});
}

TEST_F(HotKeyRegistrationTest, FiresOnlyForItsOwnId) {
    HotKeyRegistration key(keys, 7);
    HotKeyRegistration other(keys, 8);
    QSignalSpy fired(&key, &HotKeyRegistration::activated);

    Q_EMIT keys.activated(8);
    EXPECT_EQ(fired.count(), 0);
    Q_EMIT keys.activated(7);
    ASSERT_EQ(fired.count(), 1);
    // The signal carries the registration that fired.
    EXPECT_EQ(fired.at(0).at(0).value<HotKeyRegistration*>(), &key);
}

TEST_F(HotKeyRegistrationTest, DestructorUnregistersWhatIsRegistered) {
    {
        HotKeyRegistration key(keys, 7);
        key.setKey(0x4070);
        key.setEnabled(true);
        keys.takeCalls();
    }
    EXPECT_EQ(keys.takeCalls(), QStringList{unregister});

    {
        HotKeyRegistration key(keys, 7);
        // Refused before the key is set, so the registration never succeeds.
        keys.refused.insert(7);
        key.setKey(0x4070);
        key.setEnabled(true);
        keys.takeCalls();
    }
    EXPECT_TRUE(keys.takeCalls().isEmpty()) << "a refused key is not unregistered";
}

} // namespace
