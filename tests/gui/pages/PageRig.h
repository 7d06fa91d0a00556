#pragma once
// The effects page end to end: the simulated card behind the device builder, the protocol, the
// workspace and the card connection, the main window's layout, and the page initialised on it as
// the main window does. Restart() builds everything but the card again over the same settings
// file, as a new start of the program would.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/device/HidDeviceBuilder.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/CardStack.h"
#include "core/model/ParamPackets.h"
#include "core/model/WorkSpace.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"
#include "support/WaitFor.h"
#include "ui/app/MainWndLayout.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/CTipWnd.h"
#include "ui/controls/ControlUtil.h"
#include "ui/pages/EventHandlerEffect.h"

namespace k9::test {

// Runs `fill` on the modal dialog of type D once it is open (polling the event loop it runs).
template <class D>
void WhenModal(std::function<void(D*)> fill) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fill] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fill(d);
        }
    });
    timer->start();
}

class PageRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        SetAppMessageBoxHook([this](QWidget*, const QString& text) { m_messages << text; });
        m_sim = std::make_shared<CardSimulator>();
        Start();
    }

    void TearDown() override {
        Stop();
        SetAppMessageBoxHook({});
        if (ui::CTipWnd* tip = ui::CTipWnd::Current()) delete tip;
    }

    void Start() {
        m_stack = std::make_unique<CCardStack>(
            std::make_unique<CardSimulatorSource>(m_sim),
            CCardStack::Options{m_dir.filePath(QStringLiteral("NVK9MAXCFG.db")), false});
        ASSERT_NE(m_stack->DeviceMgmt(), nullptr);
        m_builder = &m_stack->Builder();
        m_ws = &m_stack->WorkSpace();
        m_connection = &m_stack->Connection();
        m_connection->SetRemovalPauseMs(0);
        m_main = std::make_unique<QWidget>();
        m_main->resize(974, 662);
        CMainWndLayout::Build(m_main.get());
        m_stack->Protocol().SetBulkReceiver(m_main.get());
        m_page = std::make_unique<CEventHandlerEffect>();
        if (m_beforeInit) m_beforeInit(*m_page);
        m_connection->ConnectAtStart();
        m_page->Init(m_main.get(), m_ws);
        m_sim->SetPnpReceiver(m_connection);
        QCoreApplication::processEvents();
        m_sim->ClearTraffic();
    }

    void Stop() {
        m_sim->SetPnpReceiver(nullptr);
        if (m_stack) {
            m_stack->Protocol().SetBulkReceiver(nullptr);
            m_stack->Protocol().WaitBulkSend();
        }
        m_page.reset();
        m_main.reset();
        m_stack.reset();
    }

    void Restart() {
        Stop();
        Start();
    }

    QWidget* Find(int id) const { return ui::FindById(m_main.get(), id); }
    QAbstractButton* Button(int id) const { return qobject_cast<QAbstractButton*>(Find(id)); }
    QWidget* Named(const char* name) const { return m_main->findChild<QWidget*>(QString::fromLatin1(name)); }
    QString Text(int id) const { return Find(id) ? Find(id)->property("text").toString() : QString(); }
    // Shown as far as the window's own state goes (the window itself is never put on screen).
    bool Shown(const char* name) const { return Named(name) && !Named(name)->isHidden(); }
    QString TipText() const { return ui::CTipWnd::Current() ? ui::CTipWnd::Current()->Text() : QString(); }

    // Every {id, value} the card received in frames of `cmd`, in order; `target` (byte 3) of the
    // last one when asked.
    std::vector<ParamValue> Received(uint8_t cmd, int* target = nullptr) const {
        std::vector<ParamValue> all;
        for (const Frame& f : m_sim->FramesFromHost(cmd)) {
            const auto triples = ReadTriples(f.data(), 4, 5);
            all.insert(all.end(), triples.begin(), triples.end());
            if (target) *target = f[3];
        }
        return all;
    }
    bool CardGot(uint8_t cmd, int id, int value) const {
        for (const ParamValue& v : Received(cmd)) {
            if (v.id == id && v.value == value) return true;
        }
        return false;
    }
    size_t ParamFrames() const {
        return m_sim->FramesFromHost(CMD_SET_PARAMS).size() +
               m_sim->FramesFromHost(CMD_SET_EFFECT_PARAMS).size();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<CardSimulator> m_sim;
    std::unique_ptr<CCardStack> m_stack;
    CHidDeviceBuilder* m_builder = nullptr;
    CWorkSpace* m_ws = nullptr;
    CCardConnection* m_connection = nullptr;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<CEventHandlerEffect> m_page;
    QStringList m_messages;
    // Runs on every new page before Init (to plug in the parts of later issues).
    std::function<void(CEventHandlerEffect&)> m_beforeInit;
};

}  // namespace k9::test
