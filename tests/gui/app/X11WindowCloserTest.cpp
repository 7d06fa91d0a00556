// Closing the sibling firmware tool by its title, against a private Xvfb display (skipped where
// Xvfb is not installed).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <cstring>

#include "AppFixture.h"
#include "platform/X11WindowCloser.h"

namespace {

// Interns the name on the connection and returns its atom, or XCB_ATOM_NONE when no reply came.
// The reply is heap-allocated by xcb and is freed here; free on null does nothing.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return atom;
}

// Each test gets its own Xvfb server. DISPLAY points at it for the test's length and is restored
// in TearDown.
class X11WindowCloserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
        m_oldDisplay = qgetenv("DISPLAY");
        // Xvfb picks a free display itself and writes its number to stdout, so parallel tests
        // never share one.
        m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
        ASSERT_TRUE(m_xvfb.waitForStarted(5000));
        QByteArray number;
        // With -displayfd 1, Xvfb writes its display number and a newline to stdout. Output is
        // gathered until that newline arrives, waiting up to 10 s for each read.
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(10000))
            number += m_xvfb.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n')) << "Xvfb did not report its display";
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        // The server may not accept clients as soon as it reports its number, so the connection is
        // tried up to 100 times 30 ms apart, about 3 s in all.
        for (int i = 0; i < 100 && !m_conn; ++i) {
            xcb_connection_t* c = xcb_connect(qPrintable(m_display), nullptr);
            if (c && !xcb_connection_has_error(c)) {
                m_conn = c;
            } else {
                // A connection in error state still has to be released with xcb_disconnect.
                if (c) xcb_disconnect(c);
                QThread::msleep(30);
            }
        }
        ASSERT_NE(m_conn, nullptr) << "no Xvfb display came up";
        // DISPLAY is set only once the server is reachable, so CloseX11WindowsByTitle reaches this
        // server.
        qputenv("DISPLAY", m_display.toUtf8());
    }

    void TearDown() override {
        if (m_conn) xcb_disconnect(m_conn);
        if (m_xvfb.state() == QProcess::Running) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished(3000);
        }
        qputenv("DISPLAY", m_oldDisplay);
        // qputenv with an empty value leaves DISPLAY set but empty, so when there was none before
        // it is removed again.
        if (m_oldDisplay.isEmpty()) qunsetenv("DISPLAY");
    }

    // Creates a mapped 100x100 top-level window on the first screen. It gets a UTF-8 _NET_WM_NAME
    // title and a WM_PROTOCOLS property listing WM_DELETE_WINDOW, so a closer can ask it to close
    // by client message.
    xcb_window_t MakeWindow(const QByteArray& title) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        const xcb_window_t w = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, Atom(m_conn, "_NET_WM_NAME"),
                            Atom(m_conn, "UTF8_STRING"), 8, uint32_t(title.size()), title.constData());
        const xcb_atom_t del = Atom(m_conn, "WM_DELETE_WINDOW");
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, Atom(m_conn, "WM_PROTOCOLS"), XCB_ATOM_ATOM, 32,
                            1, &del);
        xcb_map_window(m_conn, w);
        xcb_flush(m_conn);
        return w;
    }

    // Windows that were asked to close (WM_DELETE_WINDOW client messages) within `ms`.
    std::vector<xcb_window_t> DeleteRequests(int ms) {
        std::vector<xcb_window_t> asked;
        const xcb_atom_t del = Atom(m_conn, "WM_DELETE_WINDOW");
        // Polls for the whole span rather than stopping at the first request, so a request to any
        // other window would also show up.
        for (int waited = 0; waited < ms; waited += 10) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
                // The top bit marks events sent by another client through SendEvent; masking it
                // off keeps those client messages in.
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                    // For a WM_PROTOCOLS message, data32[0] carries the protocol atom, so only
                    // delete requests are counted.
                    if (m->data.data32[0] == del) asked.push_back(m->window);
                }
                free(e);
            }
            QThread::msleep(10);
        }
        return asked;
    }

    QProcess m_xvfb;
    QString m_display;
    QByteArray m_oldDisplay;
    xcb_connection_t* m_conn = nullptr;
};

}  // namespace

// Only the window with the exact title is asked to close. The suffixed title and the unrelated one
// are left alone, so the closer reports 1.
TEST_F(X11WindowCloserTest, OnlyTheFirmwareToolsWindowIsAskedToClose) {
    const xcb_window_t tool = MakeWindow("Ostrel固件升级");
    MakeWindow("Ostrel固件升级 (2)");
    MakeWindow("Other program");
    EXPECT_EQ(k9platform::CloseX11WindowsByTitle(QStringLiteral("Ostrel固件升级")), 1);
    EXPECT_EQ(DeleteRequests(300), std::vector<xcb_window_t>{tool});
}

TEST_F(X11WindowCloserTest, NoMatchingWindowNoRequest) {
    MakeWindow("Other program");
    EXPECT_EQ(k9platform::CloseX11WindowsByTitle(QStringLiteral("Ostrel固件升级")), 0);
    EXPECT_TRUE(DeleteRequests(100).empty());
}

// Runs outside the fixture so that no Xvfb is started. With DISPLAY unset there is no server, and
// the closer returns 0.
TEST(X11WindowCloser, WithoutADisplayNothingHappens) {
    const QByteArray old = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    EXPECT_EQ(k9platform::CloseX11WindowsByTitle(QStringLiteral("Ostrel固件升级")), 0);
    if (!old.isEmpty()) qputenv("DISPLAY", old);
}
