#pragma once
// `k9ctl firmware check` and `k9ctl firmware upgrade [--package FILE]`: the firmware upgrade task
// of the panel's dialog, run without a window. Main thread only.

#include <QString>

#include "cli/CliOptions.h"

namespace k9 {

class CCliSession;

// Arguments of `firmware`, before the card is touched.
ExitCode CheckFirmwareCommand(const CliOptions& options, QString* error);
ExitCode RunFirmwareCommand(const CliOptions& options, CCliSession& session, QString* error);

}  // namespace k9
