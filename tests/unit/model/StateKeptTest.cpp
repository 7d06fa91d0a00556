// A card that comes back (re-plug, resume) with other values than the panel last set: the offer to
// re-apply them, and re-applying in one flush.
#include <QSignalSpy>
#include <set>

#include "WorkSpaceFixture.h"

namespace k9::test {
namespace {

class StateKeptTest : public WorkSpaceTest {
  protected:
    void SetUp() override {
        WorkSpaceTest::SetUp();
        m_sim->SetPnpReceiver(m_connection);
        ASSERT_TRUE(Connect());
    }
    void TearDown() override {
        m_sim->SetPnpReceiver(nullptr);
        WorkSpaceTest::TearDown();
    }
    // The user's own state: another effect, the microphone louder, two equaliser bands, the key.
    void TuneThePanel() {
        ASSERT_TRUE(m_ws->UseCardEffect(3));
        m_ws->SetParam(kParamMicVolume, 77);
        m_ws->SetParam(kParamEqFirst, 150);
        m_ws->SetParam(kParamEqFirst + 3, 20);
        m_ws->SetParam(kParamKey, 5);
        ASSERT_TRUE(m_ws->PendingChanges().empty());
        m_panel = m_ws->CurrentState();
    }
    void Unplug() {
        m_sim->UnplugNow();
        ASSERT_TRUE(WaitFor([&] { return !m_ws->IsSynchronised(); }));
    }
    void Replug() {
        m_sim->Replug();
        ASSERT_TRUE(WaitFor([&] { return m_ws->IsReady(); }));
    }
    // Parameters 0…43 of the card against the panel's state (the +10 dB switches aside).
    std::vector<int> CardDiffersFromPanel() const {
        std::vector<int> ids;
        for (int id = 0; id < kParamCount; ++id) {
            if (id == kParamMicBoost || id == kParamAccompBoost) continue;
            if (m_sim->GetParam(id) != m_panel.values[size_t(id)]) ids.push_back(id);
        }
        return ids;
    }

    EffectRecord m_panel;
};

TEST_F(StateKeptTest, ACardBackAtFactoryValuesIsOfferedThePanelsStateInOneFlush) {
    TuneThePanel();
    QSignalSpy offers(m_ws, &CWorkSpace::StateOutOfSync);
    Unplug();
    m_sim->SetParams(CardSimulator::BuiltInEffect(0));  // the card forgot
    Replug();

    // The model shows the card as it is; the panel's state waits to be re-applied.
    ASSERT_EQ(offers.size(), 1);
    const QList<int> ids = offers[0][0].value<QList<int>>();
    EXPECT_EQ(ids, m_ws->OutOfSync());
    for (int id : {int(kParamEffectNumber), int(kParamMicVolume), int(kParamEqFirst), kParamEqFirst + 3,
                   int(kParamKey)})
        EXPECT_TRUE(ids.contains(id)) << id;
    EXPECT_EQ(m_ws->Value(kParamMicVolume), m_sim->GetParam(kParamMicVolume));
    EXPECT_FALSE(CardDiffersFromPanel().empty());

    m_sim->ClearTraffic();
    ASSERT_TRUE(m_ws->ReapplyLastState());
    EXPECT_TRUE(CardDiffersFromPanel().empty());
    EXPECT_EQ(m_ws->CurrentState().Name(), m_panel.Name());
    EXPECT_EQ(m_ws->Value(kParamEqFirst), 150);
    // One flush: the switch to the panel's effect (its number alone), then the plain values in one
    // 0x94 packet and the effect's tuning in one 0x96 packet led by the effect number with the
    // computer's mark, scale and key together.
    const auto plain = Sent(CMD_SET_PARAMS);
    const auto effect = Sent(CMD_SET_EFFECT_PARAMS);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(effect.size(), 2u);
    EXPECT_EQ(plain.size() + effect.size(), m_sim->Traffic().size() / 2);  // nothing else went out
    ASSERT_EQ(Triples(effect[0]).size(), 1u);
    EXPECT_EQ(Triples(effect[0]).front().id, kParamEffectNumber);
    EXPECT_EQ(Triples(effect[0]).front().value, 3);
    const auto lead = Triples(effect[1]).front();
    EXPECT_EQ(lead.id, kParamEffectNumber);
    EXPECT_EQ(lead.value, 3 | 0x40);
    std::set<int> sentIds;
    for (const auto& f : {plain[0], effect[1]}) {
        for (const ParamValue& t : Triples(f)) sentIds.insert(t.id);
    }
    EXPECT_TRUE(sentIds.count(kParamScale) && sentIds.count(kParamKey));

    // The offer is over.
    EXPECT_TRUE(m_ws->OutOfSync().isEmpty());
    ASSERT_EQ(offers.size(), 2);
    EXPECT_TRUE(offers[1][0].value<QList<int>>().isEmpty());
}

TEST_F(StateKeptTest, ACardThatKeptItsValuesIsNotOfferedAnything) {
    TuneThePanel();
    QSignalSpy offers(m_ws, &CWorkSpace::StateOutOfSync);
    Unplug();
    Replug();
    EXPECT_EQ(offers.size(), 0);
    EXPECT_TRUE(m_ws->OutOfSync().isEmpty());
    EXPECT_FALSE(m_ws->ReapplyLastState());
}

TEST_F(StateKeptTest, ChangesMadeWhileTheCardWasAwayAreOffered) {
    Unplug();
    m_ws->SetParam(kParamEqFirst + 1, 33);  // the model follows alone, nothing is sent
    m_panel = m_ws->CurrentState();
    Replug();
    EXPECT_EQ(m_ws->OutOfSync(), QList<int>{kParamEqFirst + 1});
    EXPECT_NE(m_ws->Value(kParamEqFirst + 1), 33);
    ASSERT_TRUE(m_ws->ReapplyLastState());
    EXPECT_EQ(m_sim->GetParam(kParamEqFirst + 1), 33);
}

TEST_F(StateKeptTest, AnUnansweredOfferSurvivesAnotherReplugAndCanBeDismissed) {
    TuneThePanel();
    Unplug();
    m_sim->SetParams(CardSimulator::BuiltInEffect(0));
    Replug();
    const QList<int> first = m_ws->OutOfSync();
    ASSERT_FALSE(first.isEmpty());
    Unplug();
    Replug();
    EXPECT_EQ(m_ws->OutOfSync(), first);  // still the panel's state, not the factory one read last

    m_sim->ClearTraffic();
    m_ws->DismissLastState();
    EXPECT_TRUE(m_ws->OutOfSync().isEmpty());
    EXPECT_FALSE(m_ws->ReapplyLastState());
    EXPECT_TRUE(m_sim->Traffic().empty());
}

TEST_F(StateKeptTest, TheSettingReappliesAtOnce) {
    TuneThePanel();
    ASSERT_TRUE(m_ws->Settings().WriteInt(QStringLiteral("Settings"), QStringLiteral("RestoreCardState"), 1));
    QSignalSpy offers(m_ws, &CWorkSpace::StateOutOfSync);
    Unplug();
    m_sim->SetParams(CardSimulator::BuiltInEffect(0));
    Replug();
    EXPECT_TRUE(CardDiffersFromPanel().empty());
    EXPECT_TRUE(m_ws->OutOfSync().isEmpty());
    EXPECT_EQ(offers.size(), 0);
}

TEST_F(StateKeptTest, ReapplyingWithoutACardKeepsTheOffer) {
    TuneThePanel();
    Unplug();
    m_sim->SetParams(CardSimulator::BuiltInEffect(0));
    Replug();
    Unplug();
    EXPECT_FALSE(m_ws->ReapplyLastState());
    EXPECT_FALSE(m_ws->OutOfSync().isEmpty());
}

}  // namespace
}  // namespace k9::test
