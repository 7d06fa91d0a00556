// Loading an effect file into the simulated card through the bulk-send worker.
#include "WorkSpaceFixture.h"
#include "core/model/EffectFile.h"
#include "fixtures/model/EffectFileImage.h"

namespace k9::test {
namespace {

// SetUp sends bulk-worker messages to m_receiver and writes a.dteff from an image with three
// record blocks and two parameter entries.
class EffectUploadTest : public WorkSpaceTest {
  protected:
    void SetUp() override {
        WorkSpaceTest::SetUp();
        m_stack->Protocol().SetBulkReceiver(&m_receiver);
        m_image.block1 = EffectFileImage::Records8(3);
        // The header later reports this block of 100 records as 800 bytes.
        m_image.block2 = EffectFileImage::Records8(100);
        m_image.block3 =
            EffectFileImage::Record24(1, 2, 3, 4, 5, 6) + EffectFileImage::Record24(1, 2, 3, 0, 5, 6);
        m_image.params = {{16, 0, 100, 50.0f}, {42, 0, 100, 10.0f}};
        m_path = m_dir.filePath(QStringLiteral("a.dteff"));
        ASSERT_TRUE(m_image.WriteTo(m_path));
    }
    // Waits up to ten seconds for a bulk message whose first field is 7, which these tests treat
    // as the upload result; a second field of 1 means success.
    bool WaitResult() {
        return WaitFor([&] { return !m_receiver.messages.empty() && m_receiver.messages.back().first == 7; },
                       10000);
    }

    BulkReceiver m_receiver;
    EffectFileImage m_image;
    QString m_path;
};

TEST_F(EffectUploadTest, UploadsTheFramesAndAppliesTheValues) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_ws->LoadEffectFile(m_path, 0));
    EXPECT_EQ(m_ws->Value(15), 120);
    EXPECT_EQ(m_ws->Value(41), 6);
    // The file's values reach the model directly, without being queued as pending changes for the
    // card.
    EXPECT_TRUE(m_ws->PendingChanges().empty());  // model only
    ASSERT_TRUE(WaitResult());
    EXPECT_EQ(m_receiver.messages.back().second, 1);
    // The messages with first field 3 run from 0 up to 100 just before the result.
    EXPECT_EQ(m_receiver.messages.front(), (std::pair<uintptr_t, intptr_t>{3, 0}));
    EXPECT_EQ(m_receiver.messages[m_receiver.messages.size() - 2], (std::pair<uintptr_t, intptr_t>{3, 100}));

    EffectFileData data;
    QString error;
    ASSERT_TRUE(ParseEffectFile(m_image.Build(), &data, &error));
    FrameList expected = BuildEffectFileFrames(data, 0);
    FrameList got = m_sim->EffectFileFrames();
    ASSERT_EQ(got.size(), expected.size());  // header, 15 × 0x04, 1 × 0x06, 1 × 0x16
    EXPECT_EQ(got.size(), 18u);
    for (size_t i = 0; i < got.size(); ++i) {
        // Only the first 63 bytes of each frame are compared.
        EXPECT_TRUE(std::equal(got[i].begin(), got[i].begin() + 63, expected[i].begin())) << i;
    }
    EXPECT_EQ(m_ws->LastEffectFileHeader().block2Size, 800u);
}

// A wrong version, a file cut short by three bytes, a missing file and slot 4 are each refused,
// leaving the state, the simulator's frames and the bulk messages unchanged.
TEST_F(EffectUploadTest, RefusedFilesChangeNothing) {
    ASSERT_TRUE(Connect());
    const EffectRecord before = m_ws->CurrentState();
    m_image.version = 1;
    ASSERT_TRUE(m_image.WriteTo(m_path));
    EXPECT_FALSE(m_ws->LoadEffectFile(m_path, 0));
    EXPECT_TRUE(m_ws->LastError().contains(QStringLiteral("version")));
    m_image.version = 2;
    QByteArray cut = m_image.Build();
    cut.chop(3);
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(cut) == cut.size());
    f.close();
    EXPECT_FALSE(m_ws->LoadEffectFile(m_path, 0));
    EXPECT_FALSE(m_ws->LoadEffectFile(m_dir.filePath(QStringLiteral("missing.dteff")), 0));
    EXPECT_FALSE(m_ws->LoadEffectFile(m_path, 4));
    // Lets any queued bulk messages arrive before the check that none came.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_ws->CurrentState(), before);
    EXPECT_TRUE(m_sim->EffectFileFrames().empty());
    EXPECT_TRUE(m_receiver.messages.empty());
}

TEST_F(EffectUploadTest, ASecondUploadWhileOneRunsIsRefused) {
    ASSERT_TRUE(Connect());
    // The slower replies keep the first upload running while the second is tried, and the knob
    // change made meanwhile survives the refusal.
    m_sim->SetReplyLatency(std::chrono::milliseconds(20));
    ASSERT_TRUE(m_ws->LoadEffectFile(m_path, 0));
    m_ws->SetParam(15, 10);
    EXPECT_FALSE(m_ws->LoadEffectFile(m_path, 1));
    EXPECT_EQ(m_ws->Value(15), 10);
    ASSERT_TRUE(WaitResult());
    EXPECT_EQ(m_sim->EffectFileFrames().size(), 18u);
}

// Choosing an effect file as the current effect sets the file flag and path; sending it uploads
// the file again instead of sending effect parameter frames, and the flag carries over when it is
// saved to a card slot or to the user's own effects.
TEST_F(EffectUploadTest, EffectFileAsTheCurrentEffect) {
    ASSERT_TRUE(Connect());
    m_ws->SetEffectFile(QStringLiteral("舞台"), m_path);
    EXPECT_EQ(m_ws->Value(kParamEffectNumber), 164);
    EXPECT_EQ(m_ws->CurrentState().fileFlag, 1);
    EXPECT_EQ(m_ws->CurrentState().FilePath(), m_path);
    EXPECT_TRUE(m_ws->SendCurrentEffect());  // loads the file again
    ASSERT_TRUE(WaitResult());
    EXPECT_EQ(m_sim->EffectFileFrames().size(), 18u);
    EXPECT_TRUE(m_sim->FramesFromHost(CMD_SET_EFFECT_PARAMS).empty());

    EXPECT_TRUE(m_ws->SaveCustomEffect(CWorkSpace::EffectKind::kCard, 2, QStringLiteral("舞台")));
    EXPECT_EQ(m_ws->CardEffects()[11].values[kParamEffectNumber], 150);
    EXPECT_EQ(m_ws->CardEffects()[11].fileFlag, 1);
    EXPECT_TRUE(m_ws->SaveCustomEffect(CWorkSpace::EffectKind::kMine, 4, QStringLiteral("舞台")));
    EXPECT_EQ(m_ws->MyCustomEffects()[4].values[kParamEffectNumber], 155);
}

}  // namespace
}  // namespace k9::test
