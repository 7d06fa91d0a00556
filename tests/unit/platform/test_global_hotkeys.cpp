// Global hotkeys: the value encoding against Qt keys and X11 keysyms, the program's registry, and
// X11 key grabs on a private Xvfb display pressed with xdotool.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <set>

#include "core/base/ProfileFile.h"
#include "core/hotkey/HotkeyRegistry.h"
#include "platform/HotkeyKeysyms.h"
#include "platform/X11GlobalHotkeys.h"
#include "support/PrivateXvfb.h"
#include "support/WaitFor.h"
#include "ui/controls/HotKey.h"

namespace {

using k9::CHotkeyRegistry;
using ui::HotKey;

// One hotkey seen four ways: Qt key and modifiers, the packed value, the X11 keysym and the
// displayed text.
struct EncodingCase {
    const char* what;
    int qtKey;
    Qt::KeyboardModifiers qtModifiers;
    uint32_t value;
    uint32_t keysym;
    const char* text;
};

// In these rows the value's upper part carries the modifiers and its low 16 bits the key code. Alt
// is 0x1, Ctrl 0x2 and Shift 0x4, so Ctrl+Alt+V is 0x3 above key 0x56, giving 0x30056. Keypad keys
// get their own key codes (Num 1 is 0x61, Num 0 is 0x60) instead of a modifier bit.
const EncodingCase kEncodingCases[] = {
    {"letter", Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, 0x30056, XK_v, "Ctrl+Alt+V"},
    {"letter with shift", Qt::Key_Z, Qt::ShiftModifier, 0x4005A, XK_z, "Shift+Z"},
    {"digit", Qt::Key_7, Qt::ControlModifier, 0x20037, XK_7, "Ctrl+7"},
    {"function key", Qt::Key_F5, Qt::NoModifier, 0x74, XK_F5, "F5"},
    {"function key 12", Qt::Key_F12, Qt::AltModifier, 0x1007B, XK_F12, "Alt+F12"},
    {"keypad digit", Qt::Key_1, Qt::KeypadModifier, 0x61, XK_KP_1, "Num 1"},
    {"keypad digit with ctrl", Qt::Key_0, Qt::KeypadModifier | Qt::ControlModifier, 0x20060, XK_KP_0,
     "Ctrl+Num 0"},
    {"keypad operator", Qt::Key_Plus, Qt::KeypadModifier, 0x6B, XK_KP_Add, "Num +"},
};

// Each row is checked in both directions. Qt to key code and back, with the keypad flag recovered
// from the key code alone; key code to keysym and back; and the modifiers through the X11 mask and
// back.
TEST(HotkeyEncoding, QtKeyValueAndKeysymRoundTrip) {
    for (const EncodingCase& c : kEncodingCases) {
        SCOPED_TRACE(c.what);
        const uint16_t vk = HotKey::VirtualKeyFromQt(c.qtKey, c.qtModifiers);
        const uint32_t value = HotKey::Encode(HotKey::ModifiersFromQt(c.qtModifiers), vk);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(k9platform::KeysymFromVirtualKey(vk), c.keysym);
        EXPECT_EQ(k9platform::VirtualKeyFromKeysym(c.keysym), vk);
        bool keypad = false;
        EXPECT_EQ(HotKey::QtKeyFromVirtualKey(vk, &keypad), c.qtKey);
        EXPECT_EQ(keypad, c.qtModifiers.testFlag(Qt::KeypadModifier));
        const uint16_t mods = HotKey::Modifiers(value);
        EXPECT_EQ(k9platform::HotkeyModifiersFromX11(k9platform::X11ModifierMask(mods)), mods);
        EXPECT_EQ(HotKey::Text(mods, HotKey::VirtualKey(value)), QString::fromUtf8(c.text));
    }
}

// Keysyms the same physical key produces under Shift or Num Lock resolve to one key code. Unknown
// keysyms and unmapped key codes give 0.
TEST(HotkeyEncoding, KeysymsOfOtherLayersMapToTheSameKey) {
    EXPECT_EQ(k9platform::VirtualKeyFromKeysym(XK_V), 'V');
    EXPECT_EQ(k9platform::VirtualKeyFromKeysym(XK_KP_End), 0x61);  // keypad 1 with Num Lock off
    EXPECT_EQ(k9platform::VirtualKeyFromKeysym(XK_KP_Enter), 0x0D);
    EXPECT_EQ(k9platform::VirtualKeyFromKeysym(0x12345678), 0);
    EXPECT_EQ(k9platform::KeysymFromVirtualKey(0xFF), 0u);
}

// Portal trigger strings spell the modifiers in capitals and the key by its keysym name. Key code
// 0xFF has no keysym (see the test above), so its trigger is empty.
TEST(HotkeyEncoding, PortalTriggers) {
    EXPECT_EQ(k9platform::PortalTrigger(0x30056), QStringLiteral("CTRL+ALT+v"));
    EXPECT_EQ(k9platform::PortalTrigger(0x40061), QStringLiteral("SHIFT+KP_1"));
    EXPECT_EQ(k9platform::PortalTrigger(0x74), QStringLiteral("F5"));
    EXPECT_EQ(k9platform::PortalTrigger(0x200BC), QStringLiteral("CTRL+comma"));
    EXPECT_EQ(k9platform::PortalTrigger(0x200FF), QString());
}

// Registers what it is told; keys listed in `held` are refused as another program's.
struct FakeBackend : k9::IGlobalHotkeys {
    bool IsAvailable() const override { return true; }
    QString Reason() const override { return {}; }
    bool Register(int id, uint32_t value) override {
        if (held.count(value)) return false;
        registered[id] = value;
        return true;
    }
    void Unregister(int id) override { registered.erase(id); }
    void SetActivatedHandler(ActivatedHandler h) override { handler = std::move(h); }
    std::map<int, uint32_t> registered;
    std::set<uint32_t> held;
    ActivatedHandler handler;
};

// Each test gets an empty profile file in its own temporary directory. The backend is attached
// before Load, so whatever Load registers goes to the fake.
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("NVK9MAXMOODCFG.ini"));
        m_registry.SetBackend(&m_backend);
        m_registry.Load(m_file);
    }
    QTemporaryDir m_dir;
    QString m_file;
    FakeBackend m_backend;
    CHotkeyRegistry m_registry;
};

// Favourite hotkeys get ids 14000 plus their position, and a zero entry is skipped: {0x61, 0,
// 0x62} registers 14000 and 14002 only. Effect hotkeys keep their own ids, and value 0 means
// unassigned.
TEST_F(RegistryTest, SwitchRegistersEffectsAndFavouritesAndIsStored) {
    m_registry.SetEffectHotkey(10003, 0x30056);
    m_registry.SetEffectHotkey(10004, 0);
    m_registry.SetFavouriteHotkeys({0x61, 0, 0x62});
    EXPECT_TRUE(m_backend.registered.empty()) << "nothing is registered while the switch is off";

    EXPECT_TRUE(m_registry.SetHotkeysEnabled(true));
    EXPECT_EQ(m_backend.registered,
              (std::map<int, uint32_t>{{10003, 0x30056}, {14000, 0x61}, {14002, 0x62}}));
    // The default -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(k9::ProfileFile(m_file).GetInt(QStringLiteral("Config"), QStringLiteral("EnableHotKey"), -1),
              1);

    // While enabled, setting a value registers it at once and setting 0 unregisters it.
    m_registry.SetEffectHotkey(10004, 0x20031);
    EXPECT_EQ(m_backend.registered[10004], 0x20031u);
    m_registry.SetEffectHotkey(10003, 0);
    EXPECT_EQ(m_backend.registered.count(10003), 0u);

    EXPECT_TRUE(m_registry.SetHotkeysEnabled(false));
    EXPECT_TRUE(m_backend.registered.empty());
    EXPECT_EQ(k9::ProfileFile(m_file).GetInt(QStringLiteral("Config"), QStringLiteral("EnableHotKey"), -1),
              0);

    // A fresh registry loading the same file picks up the stored switch state.
    CHotkeyRegistry again;
    again.Load(m_file);
    EXPECT_FALSE(again.HotkeysEnabled());
}

// Value 0 is never "in use", even though it was assigned to effect 10000 and to favourite slot 0.
// The favourite at position 1 maps back to id 14001.
TEST_F(RegistryTest, InUseCoversEffectsAndFavouritesButNeverZero) {
    m_registry.SetEffectHotkey(10000, 0);
    m_registry.SetEffectHotkey(10001, 0x30056);
    m_registry.SetFavouriteHotkeys({0, 0x61});
    EXPECT_FALSE(m_registry.IsHotkeyInUse(0));
    EXPECT_TRUE(m_registry.IsHotkeyInUse(0x30056));
    EXPECT_TRUE(m_registry.IsHotkeyInUse(0x61));
    EXPECT_FALSE(m_registry.IsHotkeyInUse(0x62));
    EXPECT_EQ(m_registry.IdOfHotkey(0x61), 14001);
}

// The refused value is still stored as the effect's hotkey. It is left unregistered and listed in
// Refused.
TEST_F(RegistryTest, KeyHeldElsewhereIsKeptButNotRegistered) {
    m_backend.held.insert(0x30047);
    m_registry.SetHotkeysEnabled(true);
    m_registry.SetEffectHotkey(10002, 0x30047);
    EXPECT_EQ(m_registry.EffectHotkey(10002), 0x30047u);
    EXPECT_FALSE(m_registry.IsRegistered(10002));
    EXPECT_EQ(m_registry.Refused().count(10002), 1u);
}

// Each handler returns true only for the ids it takes; the comma expression records the id and
// yields true. owner1 takes favourite ids (14000 and up), owner2 takes effect ids.
TEST_F(RegistryTest, PressedHotkeysReachTheHandlerThatOwnsThem) {
    m_registry.SetEffectHotkey(10005, 0x30056);
    m_registry.SetHotkeysEnabled(true);
    std::vector<int> seen;
    int owner1 = 0, owner2 = 0;
    m_registry.AddHandler(&owner1, [&](int id) { return id >= 14000 && (seen.push_back(-id), true); });
    m_registry.AddHandler(&owner2, [&](int id) { return id < 14000 && (seen.push_back(id), true); });
    m_backend.handler(10005);
    m_backend.handler(10006);  // not registered: dropped
    m_registry.RemoveHandlers(&owner2);
    // With owner2's handlers removed, nothing takes 10005, so seen keeps its single entry.
    m_backend.handler(10005);
    EXPECT_EQ(seen, std::vector<int>{10005});
}

// X11 key grabs on a display of the test's own.
class X11HotkeysTest : public ::testing::Test {
  protected:
    // The test is skipped, not failed, when xdotool or Xvfb is absent. Every activation is
    // recorded in order in m_pressed.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "no xdotool";
        m_x = std::make_unique<k9test::PrivateXvfb>();
        if (!m_x->Available()) GTEST_SKIP() << "no Xvfb";
        m_hotkeys = k9platform::CX11GlobalHotkeys::Create();
        ASSERT_NE(m_hotkeys, nullptr);
        m_hotkeys->SetActivatedHandler([this](int id) { m_pressed.push_back(id); });
    }
    // The backend is released before the private display.
    void TearDown() override {
        m_hotkeys.reset();
        m_x.reset();
    }
    // Sends the named keys with xdotool on the private display. Returns false if the tool fails.
    bool Press(const char* keys) { return m_x->XdoTool({QStringLiteral("key"), QString::fromLatin1(keys)}); }

    std::unique_ptr<k9test::PrivateXvfb> m_x;
    std::unique_ptr<k9platform::CX11GlobalHotkeys> m_hotkeys;
    std::vector<int> m_pressed;
};

TEST_F(X11HotkeysTest, GrabbedKeysArriveByIdAndStopWhenReleased) {
    ASSERT_TRUE(m_hotkeys->Register(10005, 0x30056));  // Ctrl+Alt+V
    ASSERT_TRUE(m_hotkeys->Register(10006, 0x75));     // F6
    ASSERT_TRUE(Press("ctrl+alt+v"));
    ASSERT_TRUE(k9test::WaitFor([&] { return !m_pressed.empty(); }));
    ASSERT_TRUE(Press("F6"));
    ASSERT_TRUE(k9test::WaitFor([&] { return m_pressed.size() == 2; }));
    EXPECT_EQ(m_pressed, (std::vector<int>{10005, 10006}));

    ASSERT_TRUE(Press("v"));  // without the modifiers it is not the hotkey
    // The pressed list must reach exactly three, ending with 10006. Had plain V or the released
    // Ctrl+Alt+V arrived, the third entry would be 10005, since events come in order.
    m_hotkeys->Unregister(10005);
    ASSERT_TRUE(Press("ctrl+alt+v"));
    ASSERT_TRUE(Press("F6"));
    ASSERT_TRUE(k9test::WaitFor([&] { return m_pressed.size() == 3; }));
    EXPECT_EQ(m_pressed.back(), 10006);
}

// A second client grabs Ctrl+Alt+G on the root window before the backend tries it.
// xcb_request_check makes the grab complete first, and returns null when it succeeded.
TEST_F(X11HotkeysTest, KeyGrabbedByAnotherClientIsRefused) {
    xcb_connection_t* other = xcb_connect(qPrintable(m_x->Display()), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(other);
    // The first keycode that yields the keysym is used; the returned array is malloc'd and freed
    // with std::free.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, XK_g);
    ASSERT_NE(codes, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_generic_error_t* error =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                      codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    std::free(error);

    EXPECT_FALSE(m_hotkeys->Register(10001, 0x30047));  // Ctrl+Alt+G: the other client's
    EXPECT_TRUE(m_hotkeys->Register(10002, 0x30048));   // Ctrl+Alt+H is free

    // The registry keeps the refused value and shows it; the other keys work on.
    CHotkeyRegistry registry;
    registry.SetBackend(m_hotkeys.get());
    registry.SetHotkeysEnabled(true);
    registry.SetEffectHotkey(10001, 0x30047);
    EXPECT_FALSE(registry.IsRegistered(10001));
    EXPECT_EQ(registry.EffectHotkey(10001), 0x30047u);

    std::free(codes);
    xcb_key_symbols_free(syms);
    xcb_disconnect(other);  // its grab ends with it
    // The server drops the other client's grab some time after the disconnect. Switching the
    // registry off and on retries the registration until it takes.
    EXPECT_TRUE(k9test::WaitFor([&] {
        registry.SetHotkeysEnabled(false);
        registry.SetHotkeysEnabled(true);
        return registry.IsRegistered(10001);
    }));
    registry.SetBackend(nullptr);
}

// 0x20061 is Ctrl with keypad 1. It has to fire both with Num Lock off (KP_End) and with Num Lock
// on (KP_1).
TEST_F(X11HotkeysTest, KeypadHotkeyWorksWhateverTheLocks) {
    ASSERT_TRUE(m_hotkeys->Register(14000, 0x20061));  // Ctrl+Num 1
    ASSERT_TRUE(Press("ctrl+KP_End"));
    ASSERT_TRUE(k9test::WaitFor([&] { return m_pressed.size() == 1; }));
    ASSERT_TRUE(Press("Num_Lock"));
    ASSERT_TRUE(Press("ctrl+KP_1"));
    ASSERT_TRUE(k9test::WaitFor([&] { return m_pressed.size() == 2; }));
    EXPECT_EQ(m_pressed, (std::vector<int>{14000, 14000}));
}

}  // namespace
