// The effect hotkeys and the effect button menu against the simulated card, with the desktop's
// registration replaced by a recorder.
#include <QMenu>
#include <map>
#include <set>

#include "core/hotkey/HotkeyRegistry.h"
#include "gui/pages/PageRig.h"
#include "ui/pages/EffectHotkeys.h"

namespace k9::test {
namespace {

// Two distinct hotkey values. The tests feed them through the dialog hook and the settings, and
// expect them back unchanged in the recorder and in the stored "HotKey" entries.
constexpr uint32_t kCtrlAltV = 0x30056;
constexpr uint32_t kNum1 = 0x61;

// The backend always reports itself available and accepts every registration. So `registered`
// holds exactly the id-to-value pairs currently registered, and `press` keeps the activation
// handler so a test can simulate a key press by calling it with a button id.
struct RecordingBackend : IGlobalHotkeys {
    bool IsAvailable() const override { return true; }
    QString Reason() const override { return {}; }
    // Registering an id again overwrites its value, so the map never holds two entries for one id.
    bool Register(int id, uint32_t value) override {
        registered[id] = value;
        return true;
    }
    void Unregister(int id) override { registered.erase(id); }
    void SetActivatedHandler(ActivatedHandler h) override { press = std::move(h); }
    std::map<int, uint32_t> registered;
    ActivatedHandler press;
};

class EffectHotkeysTest : public PageRig {
  protected:
    // The backend and the enabled switch are set before PageRig::SetUp. That order matters because
    // page init runs m_beforeInit, which builds CEffectHotkeys and loads the stored hotkeys
    // straight away.
    void SetUp() override {
        m_registry.SetBackend(&m_backend);
        m_registry.SetHotkeysEnabled(true);
        // This runs on every page init, Restart included. The old hotkeys object is dropped first
        // so only one exists per page, and m_seed writes settings before LoadEffectHotkeys reads
        // them.
        m_beforeInit = [this](CEventHandlerEffect& page) {
            m_hotkeys.reset();
            if (m_seed) m_seed();
            m_hotkeys = std::make_unique<CEffectHotkeys>(page, *m_ws, m_registry, m_main.get());
            page.SetHotkeys(m_hotkeys.get());
            m_hotkeys->LoadEffectHotkeys();
        };
        // Stands in for the key-capture dialog. It records the value offered as current and how
        // many hotkeys were registered at that moment, writes m_answer to the out parameter, and
        // returns m_answerOk as accept or cancel.
        CEffectHotkeys::SetHotkeyDialog([this](QWidget*, uint32_t current, uint32_t* value) {
            m_dialogCurrent = current;
            m_registeredWhileOpen = m_backend.registered.size();
            *value = m_answer;
            return m_answerOk;
        });
        PageRig::SetUp();
    }
    // The static dialog hook is cleared so it cannot call into this destroyed fixture from a later
    // test.
    void TearDown() override {
        m_hotkeys.reset();
        CEffectHotkeys::SetHotkeyDialog({});
        m_registry.SetBackend(nullptr);
        PageRig::TearDown();
    }
    // Returns -1 when no entry was ever written. Deleting a hotkey writes 0, so the two cases stay
    // distinguishable.
    int Stored(int id) const {
        return m_ws->Settings().GetInt(QStringLiteral("HotKey"), QString::number(id), -1);
    }
    // Flattens a menu into its action data, each submenu's entries following their parent entry; a
    // null menu gives an empty list.
    static std::vector<int> Ids(const QMenu* menu) {
        std::vector<int> ids;
        if (!menu) return ids;
        for (QAction* a : menu->actions()) {
            ids.push_back(a->data().toInt());
            if (a->menu()) {
                for (QAction* s : a->menu()->actions()) ids.push_back(s->data().toInt());
            }
        }
        return ids;
    }

    RecordingBackend m_backend;
    CHotkeyRegistry m_registry;
    std::unique_ptr<CEffectHotkeys> m_hotkeys;
    std::function<void()> m_seed;
    uint32_t m_answer = 0;
    bool m_answerOk = true;
    uint32_t m_dialogCurrent = 0;
    // The dialog hook overwrites this value, so a leftover 99 would mean the dialog never ran.
    size_t m_registeredWhileOpen = 99;
};

TEST_F(EffectHotkeysTest, StoredHotkeysAreRegisteredAndShownOnTheButtons) {
    m_seed = [this] {
        m_ws->Settings().WriteInt(QStringLiteral("HotKey"), QStringLiteral("10001"), long(kCtrlAltV));
        m_ws->Settings().WriteInt(QStringLiteral("HotKey"), QStringLiteral("10010"), long(kNum1));
    };
    Restart();
    EXPECT_EQ(m_backend.registered, (std::map<int, uint32_t>{{10001, kCtrlAltV}, {10010, kNum1}}));
    const QString builtIn = Button(10001)->toolTip();
    EXPECT_TRUE(builtIn.endsWith(QStringLiteral("(Ctrl+Alt+V)"))) << qPrintable(builtIn);
    EXPECT_EQ(Text(10001), CEventHandlerEffect::ShortEffectText(builtIn));
    // The tooltip is the button name plus the key in parentheses. At ten characters it is over
    // seven, so the button text keeps the first six and appends "..".
    EXPECT_EQ(Button(10010)->toolTip(), QStringLiteral("自定义2(Num 1)"));
    EXPECT_EQ(Text(10010), QStringLiteral("自定义2(N.."));
}

TEST_F(EffectHotkeysTest, SettingAHotkeyStoresRegistersAndDecorates) {
    m_answer = kCtrlAltV;
    // Button 10010 has no stored key yet, so the dialog must be offered 0 as the current value.
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSetHotkey, 10010);
    EXPECT_EQ(m_dialogCurrent, 0u);
    EXPECT_EQ(m_registeredWhileOpen, 0u) << "every hotkey is released while the dialog is open";
    EXPECT_EQ(Stored(10010), int(kCtrlAltV));
    EXPECT_EQ(m_backend.registered, (std::map<int, uint32_t>{{10010, kCtrlAltV}}));
    EXPECT_EQ(Button(10010)->toolTip(), QStringLiteral("自定义2(Ctrl+Alt+V)"));

    // The same key for another button is refused and nothing is stored.
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSetHotkey, 10009);
    // m_answer is still kCtrlAltV, which button 10010 already holds, so the request for 10009 is
    // refused.
    EXPECT_EQ(TipText(), QStringLiteral("此热键已经被占用，设置热键失败！"));
    EXPECT_EQ(Stored(10009), -1);
    EXPECT_EQ(m_backend.registered.size(), 1u);

    // Unchanged or cancelled: nothing happens.
    if (ui::CTipWnd* tip = ui::CTipWnd::Current()) delete tip;
    // The old tip is deleted first, so TipText below reflects only this command. Answering with
    // the value already stored shows it as current and raises no tip.
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSetHotkey, 10010);
    EXPECT_EQ(m_dialogCurrent, kCtrlAltV);
    EXPECT_EQ(TipText(), QString());
    // A cancelled dialog leaves the stored key alone even though the hook wrote kNum1 to the out
    // parameter.
    m_answerOk = false;
    m_answer = kNum1;
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSetHotkey, 10010);
    EXPECT_EQ(Stored(10010), int(kCtrlAltV));
}

TEST_F(EffectHotkeysTest, DeletingAHotkeyWritesZeroAndClearsTheText) {
    m_answer = kNum1;
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSetHotkey, 10003);
    ASSERT_TRUE(Button(10003)->toolTip().endsWith(QStringLiteral("(Num 1)")));
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdDeleteHotkey, 10003);
    EXPECT_EQ(Stored(10003), 0);
    EXPECT_FALSE(Button(10003)->toolTip().contains(QLatin1Char('(')));
    EXPECT_TRUE(m_backend.registered.empty());
}

TEST_F(EffectHotkeysTest, PressedHotkeySelectsItsEffectOnlyWhileSwitchedOnAndReady) {
    m_answer = kCtrlAltV;
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSetHotkey, 10005);
    m_sim->ClearTraffic();
    m_backend.press(10005);
    EXPECT_TRUE(Button(10005)->isChecked());
    // Either command code counts as the selection reaching the simulated card.
    EXPECT_TRUE(CardGot(0x96, 4, 5) || CardGot(0x94, 4, 5));

    // Pressing the selected effect's hotkey again does nothing.
    m_sim->ClearTraffic();
    m_backend.press(10005);
    EXPECT_EQ(ParamFrames(), 0u);

    // Selecting button 10000 unchecks 10005, so any later press that wrongly takes effect would
    // check it again.
    Button(10000)->click();
    ASSERT_FALSE(Button(10005)->isChecked());
    m_registry.SetHotkeysEnabled(false);
    m_backend.press(10005);
    EXPECT_FALSE(Button(10005)->isChecked()) << "switched off";
    m_registry.SetHotkeysEnabled(true);
    m_sim->UnplugNow();
    // The press must be ignored once the workspace reports that the card is not ready.
    ASSERT_TRUE(WaitFor([&] { return !m_ws->IsReady(); }));
    m_backend.press(10005);
    EXPECT_FALSE(Button(10005)->isChecked());
}

TEST_F(EffectHotkeysTest, MenusDependOnTheButton) {
    // A button without a hotkey offers only entry 99; once a key is set, 100 is added.
    EXPECT_EQ(Ids(m_hotkeys->CreateMenu(10000).get()), (std::vector<int>{99}));
    m_answer = kNum1;
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSetHotkey, 10000);
    EXPECT_EQ(Ids(m_hotkeys->CreateMenu(10000).get()), (std::vector<int>{99, 100}));
    EXPECT_EQ(Ids(m_hotkeys->CreateMenu(10010).get()), (std::vector<int>{99, 101, 102, 200, 201, 202}));
    // Guards the premise of the next check: my-effect slot 3 is unsaved.
    ASSERT_EQ(m_ws->MyCustomEffects()[3].empty, 1);
    EXPECT_EQ(m_hotkeys->CreateMenu(10015), nullptr) << "an unsaved my-effect slot has no menu";
    EXPECT_EQ(m_hotkeys->CreateMenu(10009)->actions().first()->property("colorTextHover").toString(),
              QStringLiteral("#ffffff"));
}

TEST_F(EffectHotkeysTest, CopyIntoACardSlotReportsTheOutcome) {
    // kCmdSlot1 + 2 copies button 10009's effect into the card slot two past kCmdSlot1.
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSlot1 + 2, 10009);
    EXPECT_EQ(TipText(), QStringLiteral("下载音效成功！"));
    int target = -1;
    EXPECT_FALSE(Received(0x96, &target).empty() && Received(0x94, &target).empty());
    m_sim->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !m_ws->IsReady(); }));
    // The old tip is removed so an empty TipText proves that this command raised none.
    if (ui::CTipWnd* tip = ui::CTipWnd::Current()) delete tip;
    m_hotkeys->OnCommand(CEffectHotkeys::kCmdSlot1, 10009);
    EXPECT_EQ(TipText(), QString()) << "nothing happens without the card";
}

}  // namespace
}  // namespace k9::test
