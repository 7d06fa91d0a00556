// k9ctl through a running panel: the panel holds the card, so the command goes to it over its
// control socket instead of opening the card a second time.
#include <QJsonArray>
#include <QJsonObject>

#include "cli/CliCommands.h"
#include "remote/RemoteClient.h"

namespace k9 {

namespace {

// Builds a request object holding only the cmd field.
QJsonObject Command(const char* cmd) { return QJsonObject{{QStringLiteral("cmd"), QLatin1String(cmd)}}; }

}  // namespace

// Turns the command into a panel request from the already parsed m_params, m_changes and
// m_numbers. Commands the panel does not offer fail before anything is sent.
ExitCode CCliCommands::RunRemote(CRemoteClient& client, QString* error) {
    const QString& c = m_options.command;
    QJsonObject request;
    if (c == QLatin1String("info")) {
        request = Command("info");
    } else if (c == QLatin1String("get")) {
        request = Command("get");
        QJsonArray ids;
        for (int id : m_params) ids.append(id);
        request.insert(QStringLiteral("params"), ids);
    } else if (c == QLatin1String("set")) {
        request = Command("set");
        QJsonArray values;
        for (const auto& [id, raw] : m_changes) {
            values.append(QJsonObject{{QStringLiteral("param"), id}, {QStringLiteral("raw"), raw}});
        }
        request.insert(QStringLiteral("values"), values);
    } else if (c == QLatin1String("effect") || c == QLatin1String("my-effect")) {
        // effect and my-effect send their own name as cmd with the number in n; m_numbers[0] must
        // already hold it.
        request = QJsonObject{{QStringLiteral("cmd"), c}, {QStringLiteral("n"), m_numbers[0]}};
    } else if (c == QLatin1String("preset")) {
        request = QJsonObject{{QStringLiteral("cmd"), c},
                              {QStringLiteral("group"), m_numbers[0]},
                              {QStringLiteral("index"), m_numbers[1]}};
    } else {
        *error = QStringLiteral(
                     "k9panel is running and holds the card; %1 is not available through it: "
                     "use the panel, or close it and run k9ctl again")
                     .arg(c);
        return ExitCode::kFailure;
    }

    QJsonObject reply;
    if (!client.Request(request, &reply, error)) return ExitCode::kFailure;
    // A reply without ok set to true is a failure. The panel's error code "no-card" maps to
    // kNoCard, and any other code maps to kFailure.
    if (!reply.value(QLatin1String("ok")).toBool()) {
        const QJsonObject e = reply.value(QLatin1String("error")).toObject();
        *error = e.value(QLatin1String("message")).toString();
        return e.value(QLatin1String("code")).toString() == QLatin1String("no-card") ? ExitCode::kNoCard
                                                                                     : ExitCode::kFailure;
    }
    const QJsonObject result = reply.value(QLatin1String("result")).toObject();
    if (c == QLatin1String("info")) {
        PrintInfo(result);
        // The info result is printed first. A missing firmware field then means no answer: ready
        // tells a card that did not answer (kFailure) apart from no card at all (kNoCard).
        if (!result.contains(QLatin1String("firmware"))) {
            *error = result.value(QLatin1String("ready")).toBool()
                         ? QStringLiteral("the card did not answer the device information request")
                         : QStringLiteral("未连接设备");
            return result.value(QLatin1String("ready")).toBool() ? ExitCode::kFailure : ExitCode::kNoCard;
        }
        return ExitCode::kOk;
    }
    // set prints the parameters returned in the reply, in the same form as get. effect, my-effect
    // and preset print through PrintDone.
    if (c == QLatin1String("get") || c == QLatin1String("set")) {
        PrintParams(result.value(QLatin1String("parameters")).toArray());
    } else {
        PrintDone(result);
    }
    return ExitCode::kOk;
}

}  // namespace k9
