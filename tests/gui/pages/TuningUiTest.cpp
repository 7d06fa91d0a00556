// Undo, the EQ handles, the "modified" mark and the EQ import in the real main window on the
// simulated card.
#include <QAbstractSlider>
#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cmath>

#include "core/eq/CardEq.h"
#include "core/eq/EqMath.h"
#include "core/model/TuningHistory.h"
#include "gui/pages/PageRig.h"
#include "ui/app/MainApp.h"
#include "ui/app/MainDlg.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqHandles.h"
#include "ui/controls/eq/NvEqPreview.h"
#include "ui/pages/DlgEqImport.h"
#include "ui/pages/TuningControls.h"

namespace k9::test {
namespace {

// Each test gets a fresh application started on the simulated card, with its own temporary data
// directory and the Chinese language. Message boxes are captured as text in m_messages instead of
// being shown.
class TuningUi : public ::testing::Test {
  protected:
    void SetUp() override {
        // The temporary directory must exist before its path is given to the application as its
        // data directory.
        ASSERT_TRUE(m_dataDir.isValid());
        // Every message box text goes into m_messages, so a test can check what a user would have
        // been told. TearDown removes the hook before the fixture goes away.
        SetAppMessageBoxHook([this](QWidget*, const QString& text) { m_messages << text; });
        AppOptions options;
        options.simulate = true;
        options.singleInstance = false;
        // The menu and message checks below compare Chinese strings, so they depend on this
        // language.
        options.language = QStringLiteral("cn");
        options.dataDir = m_dataDir.path();
        m_app = std::make_unique<CMainApp>(options);
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(m_app->StartRun());
        // The main window appears some time after StartRun, so the fixture waits for it before
        // looking up the tuning controls.
        ASSERT_TRUE(WaitFor([this] { return m_app->MainDlg() != nullptr; }));
        QCoreApplication::processEvents();
        ASSERT_NE(Tuning(), nullptr);
        ASSERT_NE(Tuning()->Handles(), nullptr);
        // The merge window is set to zero so the undo counts asserted below stay exact from one
        // test to the next.
        History().SetMergeWindowMs(0);
    }
    // The hook is cleared first. The early return covers a SetUp that failed before the app
    // existed. EndRun comes before ExitInstance, and events left over from shutdown are run after
    // the app is destroyed.
    void TearDown() override {
        SetAppMessageBoxHook({});
        if (!m_app) return;
        m_app->EndRun();
        m_app->ExitInstance();
        m_app.reset();
        QCoreApplication::processEvents();
    }

    CMainDlg* Window() const { return m_app->MainDlg(); }
    CTuningControls* Tuning() const { return Window()->TuningControls(); }
    CTuningHistory& History() const { return *m_app->TuningHistory(); }
    CWorkSpace& Ws() const { return *m_app->WorkSpace(); }
    // Looks up a control by its numeric id and returns null if that control is not a
    // QAbstractSlider.
    QAbstractSlider* Slider(int id) const {
        return qobject_cast<QAbstractSlider*>(ui::FindById(Window(), id));
    }
    // Reads the text of the effect title widget. The tests treat a trailing " *" as the modified
    // mark.
    QString Title() const {
        return Window()->findChild<QWidget*>(QStringLiteral("txt_eff_title"))->property("text").toString();
    }
    // Waits until the simulator reports the value, because the card receives a change after the
    // workspace has it.
    bool CardHas(int id, int value) const {
        return WaitFor([&] { return m_app->Simulator()->GetParam(id) == value; });
    }
    // Writes the text into the data directory. A failed open only fails the expectation, and the
    // path is still returned.
    QString WriteFile(const char* name, const QByteArray& text) {
        const QString path = m_dataDir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    QTemporaryDir m_dataDir;
    std::unique_ptr<CMainApp> m_app;
    QStringList m_messages;
};

// Handle index 2 is band three, which drives parameter 17 and slider 2027.
TEST_F(TuningUi, DraggingBandThreesHandleUpChangesParameter17AndItsSliderAsOneStep) {
    ui::NvEqHandles* handles = Tuning()->Handles();
    auto* eq = Window()->findChild<ui::NvEQ*>();
    ASSERT_NE(eq, nullptr);
    ASSERT_FALSE(eq->Layout().IsEmpty());
    const int before = Ws().Value(17);
    const QPoint start = handles->HandleCentre(2);
    EXPECT_FALSE(Title().endsWith(QStringLiteral(" *")));

    // Two moves make this a real drag. DraggedBand and ShowsValue are checked before release,
    // while the drag is still in progress.
    QTest::mousePress(handles, Qt::LeftButton, {}, start);
    QTest::mouseMove(handles, start - QPoint(0, 10));
    QTest::mouseMove(handles, start - QPoint(0, 30));
    EXPECT_EQ(handles->DraggedBand(), 2);
    EXPECT_TRUE(handles->ShowsValue());
    QTest::mouseRelease(handles, Qt::LeftButton, {}, start - QPoint(0, 30));

    // A 30 px rise adds 30/pixPerDb dB to the starting gain. With pixPerDb at 10, that is +3 dB.
    // The tolerance of 1 allows for rounding to a raw value.
    const double expectedDb = card_eq::GainOfRaw(before) + 30.0 / eq->Layout().pixPerDb;
    EXPECT_NEAR(Ws().Value(17), card_eq::RawOfGain(expectedDb), 1);
    EXPECT_GT(Ws().Value(17), before);
    EXPECT_EQ(Slider(2027)->value(), Ws().Value(17));
    EXPECT_DOUBLE_EQ(eq->Model().Band(2).gain, card_eq::GainOfRaw(Ws().Value(17)));
    EXPECT_EQ(handles->HandleCentre(2).x(), start.x());  // vertical only
    EXPECT_NEAR(handles->HandleCentre(2).y(), start.y() - 30, 1);
    EXPECT_TRUE(CardHas(17, Ws().Value(17)));
    // Both moves together make a single undo step.
    EXPECT_EQ(History().UndoCount(), 1);
    EXPECT_TRUE(Title().endsWith(QStringLiteral(" *"))) << Title().toStdString();

    // Undo must restore the workspace, the slider and the card, and clear the mark. Redo then
    // raises the value again.
    ASSERT_TRUE(Tuning()->UndoAction()->isEnabled());
    Tuning()->UndoAction()->trigger();
    EXPECT_EQ(Ws().Value(17), before);
    EXPECT_EQ(Slider(2027)->value(), before);
    EXPECT_TRUE(CardHas(17, before));
    EXPECT_FALSE(Title().endsWith(QStringLiteral(" *")));
    Tuning()->RedoAction()->trigger();
    EXPECT_GT(Ws().Value(17), before);
}

TEST_F(TuningUi, ShortcutsAndMenuEntries) {
    EXPECT_TRUE(Tuning()->UndoAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    EXPECT_TRUE(Tuning()->RedoAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    EXPECT_TRUE(Tuning()->RedoAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    EXPECT_TRUE(Window()->actions().contains(Tuning()->UndoAction()));
    const std::unique_ptr<QMenu> menu = Window()->CreateMainMenu();
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("撤销")));
    EXPECT_TRUE(texts.contains(QStringLiteral("重做")));
    EXPECT_TRUE(texts.contains(QStringLiteral("导入均衡器...")));
    // The history is empty in a fresh window, so Undo starts disabled.
    EXPECT_FALSE(Tuning()->UndoAction()->isEnabled());
}

// Up raises the focused band by 0.5 dB through the gain conversion. Right moves the focus to the
// next band. Shift+Down lowers the raw value by exactly 1, and the band's slider follows.
TEST_F(TuningUi, KeysStepTheFocusedHandle) {
    ui::NvEqHandles* handles = Tuning()->Handles();
    const int before = Ws().Value(15);
    handles->SetFocusedBand(0);
    QTest::keyClick(handles, Qt::Key_Up);
    EXPECT_EQ(Ws().Value(15), card_eq::RawOfGain(card_eq::GainOfRaw(before) + 0.5));
    QTest::keyClick(handles, Qt::Key_Right);
    EXPECT_EQ(handles->FocusedBand(), 1);
    const int second = Ws().Value(16);
    QTest::keyClick(handles, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Ws().Value(16), second - 1);
    EXPECT_EQ(Slider(2026)->value(), second - 1);
}

// Knob 8016 drives parameter 30. The press at lower left, the move to the top and the release at
// the right sweep the knob around its centre.
TEST_F(TuningUi, AKnobDragIsOneUndoStep) {
    auto* knob = Slider(8016);  // voice change volume
    ASSERT_NE(knob, nullptr);
    const int before = Ws().Value(30);
    const QPoint c = knob->rect().center();
    QTest::mousePress(knob, Qt::LeftButton, {},
                      QPoint(c.x() - knob->width() / 3, c.y() + knob->height() / 3));
    QTest::mouseMove(knob, QPoint(c.x(), 2));
    QTest::mouseMove(knob, QPoint(c.x() + knob->width() / 3, c.y()));
    QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(c.x() + knob->width() / 3, c.y()));
    // Pending events are run so the knob's change reaches the workspace and the history before
    // they are checked.
    QCoreApplication::processEvents();
    ASSERT_NE(Ws().Value(30), before);
    EXPECT_EQ(History().UndoCount(), 1);
    ASSERT_TRUE(History().Undo());
    EXPECT_EQ(Ws().Value(30), before);
    EXPECT_EQ(knob->value(), before);
}

// Parameter 16 is first set to 170 as an ordinary edit, so the import later has a step of its own
// to undo.
TEST_F(TuningUi, ImportPreviewsAsASecondCurveAndAppliesAsOneStep) {
    const QString path = WriteFile("GraphicEQ.txt", "GraphicEQ: 20 0; 3900 0; 4000 6; 20000 6\n");
    const EffectRecord before = Ws().CurrentState();
    // A tuned band first, so the window shows the mark beside the preview.
    Ws().OnControlChanged(16, 170);
    EqFitResult fit;
    // A preview fills fit and shows a second curve, but leaves the workspace values alone.
    ASSERT_TRUE(Tuning()->PreviewEqFile(path, &fit));
    ASSERT_FALSE(Tuning()->Preview()->isHidden());
    EXPECT_EQ(Tuning()->Preview()->Curve().size(), size_t(EqMath::kPointCount));
    EXPECT_EQ(Ws().Value(24), before.values[24]);  // a preview changes nothing
    Window()->show();
    QCoreApplication::processEvents();
    const QImage shot = Window()->grab().toImage();
    // The screenshot is saved into the build directory for inspection and is not compared with
    // anything.
    EXPECT_TRUE(shot.save(QStringLiteral(K9_BINARY_DIR "/eq-import-preview.png")));
    Tuning()->ClearPreview();

    // The import dialog is accepted, so all ten bands (parameters 15 to 24, sliders 2025 to 2034)
    // take the fitted raw values.
    WhenModal<CDlgEqImport>([](CDlgEqImport* d) { d->accept(); });
    ASSERT_TRUE(Tuning()->ImportEqFile(path));
    EXPECT_TRUE(Tuning()->Preview()->isHidden());
    for (int k = 0; k < card_eq::kBandCount; ++k) {
        EXPECT_EQ(Ws().Value(15 + k), fit.raw[size_t(k)]);
        EXPECT_EQ(Slider(2025 + k)->value(), fit.raw[size_t(k)]);
    }
    EXPECT_TRUE(CardHas(24, fit.raw[9]));
    // Two steps: the manual edit plus the import. One undo puts back band ten but keeps 170 on
    // parameter 16, which shows the whole import was one step.
    EXPECT_EQ(History().UndoCount(), 2);
    ASSERT_TRUE(History().Undo());
    EXPECT_EQ(Ws().Value(24), before.values[24]);
    EXPECT_EQ(Ws().Value(16), 170);

    // Rejecting the dialog makes the import return false and leaves the values unchanged.
    WhenModal<CDlgEqImport>([](CDlgEqImport* d) { d->reject(); });
    EXPECT_FALSE(Tuning()->ImportEqFile(path));
    EXPECT_EQ(Ws().Value(24), before.values[24]);
}

TEST_F(TuningUi, ABadFileIsRefusedWithAMessageAndChangesNothing) {
    const EffectRecord before = Ws().CurrentState();
    EXPECT_FALSE(Tuning()->ImportEqFile(WriteFile("notes.txt", "shopping list\nmilk\n")));
    EXPECT_FALSE(Tuning()->ImportEqFile(WriteFile("wild.txt", "Filter 1: ON PK Fc 100 Hz Gain 99 dB Q 1\n")));
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("无法导入均衡器文件：不是可识别的均衡器文件")));
    EXPECT_TRUE(m_messages[1].contains(QStringLiteral("数值超出范围（第1行）")))
        << m_messages[1].toStdString();
    EXPECT_EQ(Ws().CurrentState(), before);
    EXPECT_FALSE(History().CanUndo());
    EXPECT_TRUE(Tuning()->Preview()->isHidden());
}

}  // namespace
}  // namespace k9::test
