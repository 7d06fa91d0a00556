// Parameter writes the card does not acknowledge stay queued until a later flush gets them through.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/ParamPackets.h"
#include "core/model/WorkSpace.h"
#include "sim/CardSimulator.h"

namespace k9 {
namespace {

// Answers the session request and, per command, accepts or refuses the writes.
class ScriptedMgmt : public ICommDeviceMgmt {
  public:
    bool IsConnected() const override { return true; }
    bool Connect(ICommunicateDevice*, ICommProtocol*) override { return true; }
    void Disconnect() override {}
    // Records every frame in `sent` and always writes a reply whose first byte is the command plus
    // one. The return value alone carries the outcome: session requests always succeed, and every
    // other command succeeds only if `accept` says so. A refused write therefore still gets a
    // well-formed reply.
    bool SendAndReceive(uint8_t* frame, uint8_t* reply, int, int) override {
        Frame f{};
        // Copies a whole Frame from `frame`, so callers must pass a buffer at least that long.
        std::copy_n(frame, f.size(), f.begin());
        sent.push_back(f);
        Frame r{};
        r[0] = uint8_t(frame[0] + 1);
        r[3] = 0xFF;
        r[4] = 1;
        std::copy(r.begin(), r.end(), reply);
        return frame[0] == CMD_SESSION || accept(frame[0]);
    }
    bool SendNotReceive(uint8_t*) override { return true; }
    void RecvThreadProc() override {}
    // The method is const but must hand out a mutable device pointer, hence the const_cast.
    ICommunicateDevice* GetDevice() const override { return const_cast<CardSimulator*>(&device); }
    bool IsIdle() const override { return true; }

    // Accepts everything by default. Tests replace it with a predicate that refuses one command
    // byte.
    std::function<bool(uint8_t)> accept = [](uint8_t) { return true; };
    std::vector<Frame> sent;
    CardSimulator device;  // only its path is used

    // Walks `sent` newest first and decodes the most recent frame with command `cmd`: its count at
    // byte 4 and its triples from byte 5. Returns an empty vector if that command was never sent.
    std::vector<ParamValue> LastTriples(uint8_t cmd) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if ((*it)[0] == cmd) return ReadTriples(it->data(), 4, 5);
        }
        return {};
    }
};

// Two changes are queued, id 0 for the 0x94 packet and equaliser id 15 for the 0x96 packet. Only
// the 0x94 packet is refused, so only {0, 3} stays pending. The next flush sends it together with
// the newer {1, 4}.
TEST(FlushFailure, UnacknowledgedPlainChangesStayPendingWhenTheEffectPartSucceeds) {
    QTemporaryDir dir;
    ScriptedMgmt mgmt;
    CNvAudioProtocol protocol;
    protocol.AttachDeviceMgmt(&mgmt);
    CWorkSpace ws(
        &protocol, [&] { return &mgmt; }, dir.filePath(QStringLiteral("NVK9MAXCFG.db")));
    ASSERT_TRUE(ws.ReadDeviceState());

    mgmt.accept = [](uint8_t cmd) { return cmd != CMD_SET_PARAMS; };
    // Keeps SetParam from flushing on its own, so both changes go out in the single FlushPending
    // call below.
    ws.SuspendFlush(true);
    ws.SetParam(0, 3);
    ws.SetParam(15, 150);
    EXPECT_FALSE(ws.FlushPending());  // the 0x94 part failed: not a success
    EXPECT_EQ(ws.PendingChanges(), (std::map<int, int>{{0, 3}}));

    mgmt.accept = [](uint8_t) { return true; };
    ws.SetParam(1, 4);
    EXPECT_TRUE(ws.FlushPending());
    EXPECT_EQ(mgmt.LastTriples(CMD_SET_PARAMS), (std::vector<ParamValue>{{0, 3}, {1, 4}}));
    EXPECT_TRUE(ws.PendingChanges().empty());
    protocol.DetachDeviceMgmt();
}

TEST(FlushFailure, AFailedEffectWriteIsResentWithNewerChanges) {
    QTemporaryDir dir;
    ScriptedMgmt mgmt;
    CNvAudioProtocol protocol;
    protocol.AttachDeviceMgmt(&mgmt);
    CWorkSpace ws(
        &protocol, [&] { return &mgmt; }, dir.filePath(QStringLiteral("NVK9MAXCFG.db")));
    ASSERT_TRUE(ws.ReadDeviceState());

    mgmt.accept = [](uint8_t cmd) { return cmd != CMD_SET_EFFECT_PARAMS; };
    ws.SetParam(15, 150);
    ws.SetParam(0, 3);
    EXPECT_EQ(ws.PendingChanges(), (std::map<int, int>{{15, 150}}));
    mgmt.accept = [](uint8_t) { return true; };
    ws.SetParam(16, 90);
    // The packet is led by id 4 holding the workspace's current value with bit 0x40 set, then the
    // retried {15, 150}, then the new {16, 90}.
    EXPECT_EQ(mgmt.LastTriples(CMD_SET_EFFECT_PARAMS),
              (std::vector<ParamValue>{{4, ws.Value(4) | 0x40}, {15, 150}, {16, 90}}));
    EXPECT_TRUE(ws.PendingChanges().empty());
    protocol.DetachDeviceMgmt();
}

}  // namespace
}  // namespace k9
