#pragma once
// A whole application object in the test process: the simulated card, a private data folder, the
// Chinese translation, and the main window created by the switcher.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "core/base/ProfileFile.h"
#include "support/WaitFor.h"
#include "ui/app/MainApp.h"
#include "ui/app/MainDlg.h"
#include "ui/app/WindowSwitcher.h"
#include "ui/controls/AppMessageBox.h"

namespace k9test {

class AppFixture : public ::testing::Test {
  protected:
    // Settings written before the application starts ("Settings" section integers).
    virtual void PrepareSettings(k9::ProfileFile&) {}

    void SetUp() override {
        ASSERT_TRUE(m_dataDir.isValid());
        k9::ProfileFile settings(m_dataDir.path() + QStringLiteral("/NVK9MAXCFG.db"));
        settings.CreateIfMissing();
        PrepareSettings(settings);
        k9::AppOptions options;
        options.simulate = true;
        options.singleInstance = false;
        options.language = QStringLiteral("cn");
        options.dataDir = m_dataDir.path();
        m_app = std::make_unique<k9::CMainApp>(options);
        ASSERT_TRUE(m_app->InitInstance());
        m_app->SetRemovalPauseMs(200);
        k9::SetAppMessageBoxHook([this](QWidget*, const QString& text) { m_messages << text; });
        ASSERT_TRUE(m_app->StartRun());
        ASSERT_TRUE(WaitFor([this] { return MainDlg() != nullptr; }));
        // The card's state is read on the card worker; its answer comes through the event loop,
        // and the window hears of it by the EventDeviceChanged queued with it.
        ASSERT_TRUE(WaitFor([this] { return m_app->IsCardReady(); }));
        QCoreApplication::processEvents();
    }

    void TearDown() override {
        k9::SetAppMessageBoxHook({});
        if (m_app) {
            m_app->EndRun();
            m_app->ExitInstance();
            m_app.reset();
        }
        QCoreApplication::processEvents();
    }

    k9::CMainDlg* MainDlg() const { return m_app->MainDlg(); }

    QTemporaryDir m_dataDir;
    std::unique_ptr<k9::CMainApp> m_app;
    QStringList m_messages;
};

}  // namespace k9test
