/*
 * Validates and carries out k9ctl's card commands in two passes. Check parses the arguments of the
 * chosen command and stores what Run needs: parameter ids for get, id/value pairs for set, and the
 * numbers, name and card flag of the other commands. A refused argument returns kUsage or kFailure
 * before any session is used. Run then dispatches on the same command name against the session's
 * workspace and protocol and reads those stored values, so it must follow a successful Check.
 * Results are printed as tab-separated text or, with --json, indented JSON, and some commands are
 * handed to the firmware, sound and EQ modules.
 */
#include "cli/CliCommands.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cli/CliEqCommands.h"
#include "cli/CliFirmwareCommands.h"
#include "cli/CliSession.h"
#include "cli/CliSoundCommands.h"
#include "cli/UploadWatcher.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/ParamConvert.h"
#include "core/model/WorkSpace.h"

namespace k9 {

namespace {

// An upload of the largest file takes about a thousand frames of at most 3 × 1500 ms each; the
// worker's own bounds end it long before this.
constexpr int kUploadWaitMs = 60 * 60 * 1000;

// Usage marks malformed arguments (kUsage). Failure below marks requests that are well formed but
// refused or failed (kFailure).
ExitCode Usage(QString* error, const QString& message) {
    *error = message;
    return ExitCode::kUsage;
}

ExitCode Failure(QString* error, const QString& message) {
    *error = message;
    return ExitCode::kFailure;
}

// The id indexes the definition table without a check, so callers pass only valid parameter ids.
// The display field is the raw value formatted by its definition.
QJsonObject ParamJson(const CWorkSpace& ws, int id) {
    const ParamDef& def = ws.Definitions()[size_t(id)];
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QString::fromUtf8(def.name)},
                       {QStringLiteral("raw"), ws.Value(id)},
                       {QStringLiteral("display"), FormatDisplay(def, ws.Value(id))}};
}

// The text form of ParamJson, with the same four fields in the same order that PrintParams writes
// them.
QString ParamLine(const CWorkSpace& ws, int id) {
    const ParamDef& def = ws.Definitions()[size_t(id)];
    return QStringLiteral("%1\t%2\t%3\t%4\n")
        .arg(id)
        .arg(QString::fromUtf8(def.name))
        .arg(ws.Value(id))
        .arg(FormatDisplay(def, ws.Value(id)));
}

// Types 1 to 5 each get their own name. Every other value, including 0, gets the fallback name.
QString DeviceTypeName(int type) {
    switch (type) {
        case 1:
            return QStringLiteral("声卡");
        case 2:
            return QStringLiteral("话筒");
        case 3:
            return QStringLiteral("耳机");
        case 4:
            return QStringLiteral("音箱");
        case 5:
            return QStringLiteral("效果器");
        default:
            return QStringLiteral("其他");
    }
}

// The byte holds major*10 + minor, so 23 prints as V2.3 and 7 as V0.7.
QString Version(int byte) { return QStringLiteral("V%1.%2").arg(byte / 10).arg(byte % 10); }

}  // namespace

bool CCliCommands::NeedsSession() const { return m_options.command != QLatin1String("devices"); }

// Demands exactly `count` arguments, all integers, appended to m_numbers in order; e.g. preset 2 3
// leaves {2, 3}. Values are not range-checked here.
ExitCode CCliCommands::CheckIndexes(int count, QString* error) {
    if (m_options.args.size() != count) {
        return Usage(error, QStringLiteral("%1 needs %2 argument(s)").arg(m_options.command).arg(count));
    }
    for (const QString& a : m_options.args) {
        int v = 0;
        if (!ParseInt(a, &v)) return Usage(error, QStringLiteral("not a number: %1").arg(a));
        m_numbers.push_back(v);
    }
    return ExitCode::kOk;
}

ExitCode CCliCommands::CheckSet(QString* error) {
    if (m_options.args.isEmpty()) return Usage(error, QStringLiteral("set needs PARAM=RAW"));
    for (const QString& a : m_options.args) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // Splitting at the first '=' rejects both a missing sign (-1) and an empty name (0).
        // Everything after that sign, even if it holds another '=', must parse as the raw value.
        if (eq <= 0) return Usage(error, QStringLiteral("expected PARAM=RAW, got %1").arg(a));
        const int id = FindParam(a.left(eq));
        if (id < 0) return Usage(error, QStringLiteral("unknown parameter: %1").arg(a.left(eq)));
        int value = 0;
        if (!ParseInt(a.mid(eq + 1), &value)) return Usage(error, QStringLiteral("not a number: %1").arg(a));
        const ParamDef& def = ParamTable()[size_t(id)];
        // Both bounds are inclusive, and a value outside them is a refused request (kFailure), not
        // a usage error. With a range of 0…10, 10 is accepted and 11 is refused.
        if (value < def.minRaw || value > def.maxRaw) {
            return Failure(error, QStringLiteral("value %1 out of range %2…%3 for %4")
                                      .arg(value)
                                      .arg(def.minRaw)
                                      .arg(def.maxRaw)
                                      .arg(QString::fromUtf8(def.name)));
        }
        // Repeated parameters are all kept in order, so in Set the last value given for an id is
        // the one that stays.
        m_changes.emplace_back(id, value);
    }
    return ExitCode::kOk;
}

ExitCode CCliCommands::Check(QString* error) {
    const QString& c = m_options.command;
    const QStringList& args = m_options.args;
    // Checked first, so --target with any other command is a usage error whatever the other
    // arguments are.
    if (m_options.targetGiven && c != QLatin1String("upload-effect")) {
        return Usage(error, QStringLiteral("--target belongs to upload-effect"));
    }
    if (c == QLatin1String("devices") || c == QLatin1String("info") || c == QLatin1String("restore")) {
        return args.isEmpty() ? ExitCode::kOk : Usage(error, QStringLiteral("%1 takes no arguments").arg(c));
    }
    if (c == QLatin1String("get")) return CheckGet(error);
    if (c == QLatin1String("set")) return CheckSet(error);
    if (c == QLatin1String("effect") || c == QLatin1String("my-effect") ||
        c == QLatin1String("reset-card-effect")) {
        return CheckEffectNumber(error);
    }
    if (c == QLatin1String("preset")) return CheckIndexes(2, error);
    if (c == QLatin1String("save-preset")) return CheckSavePreset(error);
    if (c == QLatin1String("save-effect")) return CheckSaveEffect(error);
    if (c == QLatin1String("load-sound")) return CheckLoadSound(m_options, error);
    if (c == QLatin1String("upload-effect")) {
        return args.size() == 1 ? ExitCode::kOk : Usage(error, QStringLiteral("upload-effect needs FILE"));
    }
    if (c == QLatin1String("firmware")) return CheckFirmwareCommand(m_options, error);
    if (c == QLatin1String("eq-import")) return CheckEqImport(m_options, error);
    // An empty command and an unknown one get different messages; both return kUsage.
    return Usage(error, c.isEmpty() ? QStringLiteral("no command given")
                                    : QStringLiteral("unknown command: %1").arg(c));
}

ExitCode CCliCommands::CheckGet(QString* error) {
    for (const QString& a : m_options.args) {
        const int id = FindParam(a);
        // The first unknown name ends the check. Repeated names are kept and printed twice.
        if (id < 0) return Usage(error, QStringLiteral("unknown parameter: %1").arg(a));
        m_params.push_back(id);
    }
    // With no arguments every parameter is read, ids 0 to kParamCount - 1.
    if (m_params.empty()) {
        for (int id = 0; id < kParamCount; ++id) m_params.push_back(id);
    }
    return ExitCode::kOk;
}

ExitCode CCliCommands::CheckEffectNumber(QString* error) {
    const QString& c = m_options.command;
    ExitCode code = CheckIndexes(1, error);
    if (code != ExitCode::kOk) return code;
    const int n = m_numbers[0];
    const bool reset = c == QLatin1String("reset-card-effect");
    // reset-card-effect accepts 9 to 11, while effect and my-effect accept 0 to 11. For example,
    // reset-card-effect 8 passes the count and number checks but is refused here with kFailure.
    if (reset ? (n < 9 || n > 11) : (n < 0 || n > 11)) {
        return Failure(error,
                       QStringLiteral("%1: %2 is outside %3").arg(c).arg(n).arg(reset ? "9-11" : "0-11"));
    }
    return ExitCode::kOk;
}

ExitCode CCliCommands::CheckSavePreset(QString* error) {
    const QStringList& args = m_options.args;
    if (args.size() != 3) return Usage(error, QStringLiteral("save-preset needs G S NAME"));
    // The name is taken before the numbers are parsed. Group and slot are not range-checked here,
    // so an invalid pair fails only when SaveCustomPreset returns false in Run.
    m_name = args[2];
    for (int i = 0; i < 2; ++i) {
        int v = 0;
        if (!ParseInt(args[i], &v)) return Usage(error, QStringLiteral("not a number: %1").arg(args[i]));
        m_numbers.push_back(v);
    }
    if (m_name.isEmpty()) return Failure(error, QStringLiteral("the name is empty"));
    return ExitCode::kOk;
}

ExitCode CCliCommands::CheckSaveEffect(QString* error) {
    const QStringList& args = m_options.args;
    if (args.size() != 3 || (args[0] != QLatin1String("card") && args[0] != QLatin1String("my"))) {
        return Usage(error, QStringLiteral("save-effect needs card|my SLOT NAME"));
    }
    // card slots run 0 to 2 and my slots 0 to 11. The slot is the only entry this leaves in
    // m_numbers.
    m_cardSlot = args[0] == QLatin1String("card");
    int slot = 0;
    if (!ParseInt(args[1], &slot)) return Usage(error, QStringLiteral("not a number: %1").arg(args[1]));
    if (slot < 0 || slot > (m_cardSlot ? 2 : 11)) {
        return Failure(error, QStringLiteral("slot %1 is outside 0-%2").arg(slot).arg(m_cardSlot ? 2 : 11));
    }
    m_numbers.push_back(slot);
    m_name = args[2];
    if (m_name.isEmpty()) return Failure(error, QStringLiteral("the name is empty"));
    return ExitCode::kOk;
}

void CCliCommands::Print(const QString& text, const QJsonValue& json) const {
    if (m_options.json) {
        QJsonDocument doc = json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
        std::fputs(doc.toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        std::fputs(text.toUtf8().constData(), stdout);
    }
    std::fflush(stdout);
}

ExitCode CCliCommands::ListDevices(CCliSession& session, QString* error) {
    // The paths are printed even when none were found, as empty text or an empty devices array.
    // Only after that is kNoCard returned with the message.
    const int count = session.Builder().FindDevices();
    const QStringList paths = session.Builder().GetFoundPaths();
    QString text;
    for (const QString& p : paths) text += p + QLatin1Char('\n');
    Print(text, QJsonObject{{QStringLiteral("devices"), QJsonArray::fromStringList(paths)}});
    if (count == 0) {
        *error = QStringLiteral("未连接设备");
        return ExitCode::kNoCard;
    }
    return ExitCode::kOk;
}

ExitCode CCliCommands::Run(CCliSession& session, QString* error) {
    // Branches read m_numbers, m_params, m_changes or m_name as Check left them, so Run assumes a
    // successful Check for the same options.
    CWorkSpace& ws = session.WorkSpace();
    const QString& c = m_options.command;
    if (c == QLatin1String("info")) return Info(session, error);
    if (c == QLatin1String("firmware")) return RunFirmwareCommand(m_options, session, error);
    if (c == QLatin1String("get")) return Get(ws, m_params);
    if (c == QLatin1String("set")) return Set(ws, error);
    if (c == QLatin1String("effect")) {
        return Done(ws, ws.UseCardEffect(m_numbers[0]), QStringLiteral("音效使用失败"), error);
    }
    if (c == QLatin1String("my-effect")) {
        // The index is 0–11 from CheckEffectNumber. A slot whose `empty` field is non-zero is
        // refused before UseMyCustomEffect is called.
        if (ws.MyCustomEffects()[size_t(m_numbers[0])].empty != 0) {
            return Failure(error, QStringLiteral("my effect %1 has not been saved").arg(m_numbers[0]));
        }
        return Done(ws, ws.UseMyCustomEffect(m_numbers[0]), QStringLiteral("音效使用失败"), error);
    }
    if (c == QLatin1String("preset")) {
        return Done(ws, ws.ApplyPreset(m_numbers[0], m_numbers[1]),
                    QStringLiteral("preset %1 %2 cannot be applied (您尚未保存预设！ or out of range)")
                        .arg(m_numbers[0])
                        .arg(m_numbers[1]),
                    error);
    }
    if (c == QLatin1String("save-preset")) {
        return Done(ws, ws.SaveCustomPreset(m_name, m_numbers[0], m_numbers[1]),
                    QStringLiteral("cannot save preset %1 %2 (groups 1-3, slots 0-3)")
                        .arg(m_numbers[0])
                        .arg(m_numbers[1]),
                    error);
    }
    if (c == QLatin1String("save-effect")) return SaveEffect(ws, error);
    if (c == QLatin1String("reset-card-effect")) {
        ws.ResetCardCustomEffect(m_numbers[0]);
        // ResetCardCustomEffect returns nothing, so success is always printed, together with the
        // resulting state.
        return Done(ws, true, QString(), error);
    }
    if (c == QLatin1String("upload-effect")) return Upload(session, error);
    if (c == QLatin1String("restore")) return Restore(ws, error);
    if (c == QLatin1String("load-sound")) return RunLoadSound(session, m_options, error);
    if (c == QLatin1String("eq-import")) return RunEqImport(m_options, &session, error);
    return Usage(error, QStringLiteral("unknown command: %1").arg(c));
}

// On success, prints the workspace's current effect name and the effect number parameter as they
// are after the command.
ExitCode CCliCommands::Done(CWorkSpace& ws, bool ok, const QString& failure, QString* error) {
    if (!ok) return Failure(error, failure);
    PrintDone(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                          {QStringLiteral("effect"), ws.CurrentState().Name()},
                          {QStringLiteral("effectNumber"), ws.Value(kParamEffectNumber)}});
    return ExitCode::kOk;
}

// The text form is "ok: NAME (N)", built from the same object that --json prints.
void CCliCommands::PrintDone(const QJsonObject& state) const {
    Print(QStringLiteral("ok: %1 (%2)\n")
              .arg(state.value(QLatin1String("effect")).toString())
              .arg(state.value(QLatin1String("effectNumber")).toInt()),
          state);
}

ExitCode CCliCommands::Info(CCliSession& session, QString* error) {
    QJsonObject json{{QStringLiteral("product"), QStringLiteral("NuvoraK9 Max")}};
    Frame reply{};
    // If the card does not answer, the product name is still printed and the command returns
    // kFailure.
    const bool ok = session.Protocol().QueryDeviceInfo(reply.data());
    if (ok) {
        json.insert(QStringLiteral("hardware"), Version(reply[4]));
        json.insert(QStringLiteral("firmware"), Version(reply[6]));
        json.insert(QStringLiteral("deviceType"), int(reply[14]));
    }
    PrintInfo(json);
    return ok ? ExitCode::kOk
              : Failure(error, QStringLiteral("the card did not answer the device information request"));
}

void CCliCommands::PrintInfo(const QJsonObject& info) const {
    QString text = QStringLiteral("产品名称：NuvoraK9 Max\n");
    QJsonObject json{{QStringLiteral("product"), QStringLiteral("NuvoraK9 Max")}};
    // The firmware key is present only after a successful query. Without it, only the product line
    // and product object are printed.
    if (info.contains(QLatin1String("firmware"))) {
        const int type = info.value(QLatin1String("deviceType")).toInt();
        const QString hardware = info.value(QLatin1String("hardware")).toString();
        const QString firmware = info.value(QLatin1String("firmware")).toString();
        text += QStringLiteral("硬件版本：%1\n固件版本：%2\n设备类型：%3\n")
                    .arg(hardware, firmware, DeviceTypeName(type));
        json.insert(QStringLiteral("hardware"), hardware);
        json.insert(QStringLiteral("firmware"), firmware);
        json.insert(QStringLiteral("deviceType"), type);
        json.insert(QStringLiteral("deviceTypeName"), DeviceTypeName(type));
    }
    Print(text, json);
}

ExitCode CCliCommands::Get(CWorkSpace& ws, const std::vector<int>& ids) {
    QJsonArray array;
    // Parameters are printed in the order of `ids`; for get this is the argument order.
    for (int id : ids) array.append(ParamJson(ws, id));
    PrintParams(array);
    return ExitCode::kOk;
}

void CCliCommands::PrintParams(const QJsonArray& params) const {
    QString text;
    for (const QJsonValue& v : params) {
        const QJsonObject p = v.toObject();
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(p.value(QLatin1String("id")).toInt())
                    .arg(p.value(QLatin1String("name")).toString())
                    .arg(p.value(QLatin1String("raw")).toInt())
                    .arg(p.value(QLatin1String("display")).toString());
    }
    Print(text, QJsonObject{{QStringLiteral("parameters"), params}});
}

ExitCode CCliCommands::Set(CWorkSpace& ws, QString* error) {
    // All changes are made while flushing is suspended. After flushing resumes, FlushPending's
    // result alone decides whether the card accepted them.
    ws.SuspendFlush(true);
    std::vector<int> ids;
    for (const auto& [id, value] : m_changes) {
        ws.SetParam(id, value);
        ids.push_back(id);
    }
    ws.SuspendFlush(false);
    if (!ws.FlushPending()) return Failure(error, QStringLiteral("the card did not accept the change"));
    // Reads back the changed parameters, one line per argument, so a repeated id appears more than
    // once.
    return Get(ws, ids);
}

ExitCode CCliCommands::SaveEffect(CWorkSpace& ws, QString* error) {
    const int slot = m_numbers[0];
    // my slots are saved with SaveCustomEffect as kMine; card slots go to the card through
    // SaveEffectToCard.
    if (!m_cardSlot) {
        return Done(ws, ws.SaveCustomEffect(CWorkSpace::EffectKind::kMine, slot, m_name),
                    QStringLiteral("保存音效失败"), error);
    }
    return Done(ws, ws.SaveEffectToCard(slot, m_name), QStringLiteral("保存到设备失败"), error);
}

ExitCode CCliCommands::Restore(CWorkSpace& ws, QString* error) {
    const std::optional<EffectRecord> saved = ws.SavedState();
    if (!saved) return Failure(error, QStringLiteral("no saved state to restore (nothing was saved yet)"));
    // The differences are taken before reapplying, because afterwards the card matches the saved
    // state. They list what the restore changes.
    const QList<int> ids = ws.DifferencesFrom(*saved);
    // The state is reapplied even when nothing differs.
    if (!ws.ReapplyState(*saved))
        return Failure(error, QStringLiteral("the card did not accept the saved state"));
    QString text = ids.isEmpty()
                       ? QStringLiteral("ok: the card already holds the saved state\n")
                       : QStringLiteral("ok: %1 restored (%2)\n").arg(saved->Name()).arg(ids.size());
    QJsonArray array;
    // Values are read after the reapply, so each line shows the restored value.
    for (int id : ids) {
        text += ParamLine(ws, id);
        array.append(ParamJson(ws, id));
    }
    Print(text, QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                            {QStringLiteral("effect"), saved->Name()},
                            {QStringLiteral("restored"), array}});
    return ExitCode::kOk;
}

ExitCode CCliCommands::Upload(CCliSession& session, QString* error) {
    CWorkSpace& ws = session.WorkSpace();
    const QString path = QFileInfo(m_options.args[0]).absoluteFilePath();
    // The watcher is set as bulk receiver before the load starts, so it is in place for the whole
    // upload.
    CUploadWatcher watcher(!m_options.json);
    session.Protocol().SetBulkReceiver(&watcher);
    const bool started = ws.LoadEffectFile(path, m_options.target);
    // WaitResult runs only when the load started.
    const bool ok = started && watcher.WaitResult(kUploadWaitMs);
    // The receiver is cleared on every path before returning. The watcher is a local object, and
    // the protocol must not keep a pointer to it.
    session.Protocol().SetBulkReceiver(nullptr);
    if (!started) return Failure(error, ws.LastError());
    if (!ok)
        return Failure(error, QStringLiteral("effect file upload failed at %1%").arg(watcher.LastPercent()));
    // Run now: the file becomes the current effect, as when it is chosen in the effect list.
    if (m_options.target == 0) ws.SetEffectFile(QFileInfo(path).completeBaseName(), path);
    Print(QStringLiteral("ok: %1\n").arg(path), QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                                                            {QStringLiteral("file"), path},
                                                            {QStringLiteral("target"), m_options.target}});
    return ExitCode::kOk;
}

}  // namespace k9
