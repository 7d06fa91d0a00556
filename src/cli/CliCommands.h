#pragma once
// The commands of k9ctl. Check() reads the arguments before the card is touched (usage errors and
// refused values send nothing); Run() carries the command out on an open session.
// Main thread only.

#include <QJsonArray>
#include <QString>
#include <utility>
#include <vector>

#include "cli/CliOptions.h"

namespace k9 {

class CCliSession;
class CRemoteClient;
class CWorkSpace;

class CCliCommands {
  public:
    explicit CCliCommands(const CliOptions& options) : m_options(options) {}

    // kOk, or kUsage / kFailure with the message in *error.
    ExitCode Check(QString* error);
    // Whether the command needs an open session (every command but `devices`).
    bool NeedsSession() const;
    // `devices`: lists the cards the session's builder finds.
    ExitCode ListDevices(CCliSession& session, QString* error);
    ExitCode Run(CCliSession& session, QString* error);
    // The same command carried out by the running panel over its control socket, printed the same
    // way (CliRemote.cpp). Commands the panel does not offer fail with a message.
    ExitCode RunRemote(CRemoteClient& client, QString* error);

  private:
    ExitCode CheckGet(QString* error);
    ExitCode CheckSet(QString* error);
    ExitCode CheckEffectNumber(QString* error);
    ExitCode CheckSavePreset(QString* error);
    ExitCode CheckSaveEffect(QString* error);
    ExitCode CheckIndexes(int count, QString* error);
    ExitCode Info(CCliSession& session, QString* error);
    ExitCode Get(CWorkSpace& ws, const std::vector<int>& ids);
    ExitCode Set(CWorkSpace& ws, QString* error);
    ExitCode SaveEffect(CWorkSpace& ws, QString* error);
    ExitCode Restore(CWorkSpace& ws, QString* error);
    ExitCode Upload(CCliSession& session, QString* error);
    ExitCode Done(CWorkSpace& ws, bool ok, const QString& failure, QString* error);
    void Print(const QString& text, const QJsonValue& json) const;
    // `get` and `set`: one line or object per parameter {id, name, raw, display}.
    void PrintParams(const QJsonArray& params) const;
    void PrintDone(const QJsonObject& state) const;
    void PrintInfo(const QJsonObject& info) const;

    const CliOptions& m_options;
    std::vector<int> m_params;                   // get
    std::vector<std::pair<int, int>> m_changes;  // set
    std::vector<int> m_numbers;                  // numeric arguments of the other commands
    QString m_name;                              // save-preset, save-effect
    bool m_cardSlot = false;                     // save-effect card
};

}  // namespace k9
