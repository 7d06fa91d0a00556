#pragma once
// `k9ctl cloud effects|categories|sounds CATEGORY-ID|download-effect NAME|download-sound ID`: the
// panel's cloud workers run without a window, so downloads can be scripted. No card is needed.
// Downloads land where the panel keeps them (the data folder's "CloudEff" and "CloudSound") and are
// recorded the same way ("Download.ini", "DownloadEffect", the downloaded sound list). Main thread
// only.

#include <QString>
#include <memory>

#include "cli/CliOptions.h"

namespace k9 {

class CloudSimulator;

bool IsCloudCommand(const CliOptions& options);
ExitCode CheckCloudCommand(const CliOptions& options, QString* error);
ExitCode RunCloudCommand(const CliOptions& options, QString* error);

// Points the cloud service at the settings' "Cloud"/"BaseUrl", or with --simulate at a simulated
// service started into `simulated` (kept alive by the caller). False with `error` when the
// simulated service could not start.
bool ConnectCloudService(const CliOptions& options, std::unique_ptr<CloudSimulator>* simulated,
                         QString* error);

}  // namespace k9
