/*
 * Runs the three firmware stages, which are the update check against the cloud service, fetching
 * and reading the package, and the card upgrade, each on its own worker thread started through
 * Launch. Launch lets only one stage run at a time by claiming the shared m_busy flag. Every
 * worker clears m_busy and then posts the stage message with its stage number (1, 2 or 3) and
 * result, so the receiver may start the next stage while handling it. Texts, versions and the
 * package sit under m_mutex. Stopping goes through m_stop, m_stopMutex and m_stopCv: JoinAll sets
 * them and Pause waits on them.
 */
#include "core/firmware/FirmwareUpgrade.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <vector>

#include "core/base/Log.h"
#include "core/base/WindowMessage.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "core/device/DeviceCommands.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/firmware/FirmwareVersion.h"

namespace k9 {

namespace {

// The device-information exchange passes these 3 attempts and the 300 ms timeout to
// SendAndReceive.
constexpr int kInfoAttempts = 3;
constexpr int kInfoTimeoutMs = 300;
// A worker that needs longer than this to finish after the stop request is only logged in JoinAll;
// the join still waits for it.
constexpr int kJoinBoundMs = 600;

}  // namespace

CFirmwareUpgrade::CFirmwareUpgrade() = default;

CFirmwareUpgrade::~CFirmwareUpgrade() { JoinAll(); }

// The stop flag is set under m_stopMutex so that a Pause that has just tested the flag cannot miss
// the notification. Then every Pause is woken, the three workers are joined in turn and any
// leftover temporary package file is deleted.
void CFirmwareUpgrade::JoinAll() {
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop.store(true);
    }
    m_stopCv.notify_all();
    for (std::thread* t : {&m_checkThread, &m_downloadThread, &m_upgradeThread}) {
        if (!t->joinable()) continue;
        const auto start = std::chrono::steady_clock::now();
        t->join();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (ms > kJoinBoundMs) K9_FAIL("an upgrade worker took %lld ms to stop", static_cast<long long>(ms));
    }
    // TempPackagePath takes m_mutex itself, which no worker can hold any more once all are joined.
    QFile::remove(TempPackagePath());
}

void CFirmwareUpgrade::Setup(QObject* receiver, ICommDeviceMgmt* mgmt) {
    m_receiver = receiver;
    m_mgmt.store(mgmt);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_message.clear();
    m_firmwareVersion = QStringLiteral("1.0");
    m_hardwareVersion = QStringLiteral("1.0");
    m_latestVersion.clear();
    m_packageUrl.clear();
    m_selectedStep.store(-1);
    m_retryAllowed.store(true);
    if (m_tempFolder.isEmpty()) m_tempFolder = QDir::tempPath();
}

void CFirmwareUpgrade::SetLocalPackage(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_localPackage = path;
}

void CFirmwareUpgrade::SetTempFolder(const QString& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tempFolder = folder;
}

void CFirmwareUpgrade::SetPauses(int startMs, int stepMs, int progressMs) {
    m_startPauseMs.store(startMs);
    m_stepPauseMs.store(stepMs);
    m_progressPauseMs.store(progressMs);
}

QString CFirmwareUpgrade::Message() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_message;
}
void CFirmwareUpgrade::ClearMessage() { SetMessage(QString()); }
void CFirmwareUpgrade::SetMessage(const QString& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Messages are capped at 511 UTF-16 code units; longer texts are cut, not refused.
    m_message = text.left(511);
}
QString CFirmwareUpgrade::FirmwareVersion() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firmwareVersion;
}
QString CFirmwareUpgrade::HardwareVersion() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hardwareVersion;
}
QString CFirmwareUpgrade::LatestVersion() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latestVersion;
}
std::string CFirmwareUpgrade::PackageUrl() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packageUrl;
}
QString CFirmwareUpgrade::TempPackagePath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Locks m_mutex itself, so a caller must not already hold it because the mutex is not
    // recursive; DownloadProc calls this before taking its lock.
    const QString folder = m_tempFolder.isEmpty() ? QDir::tempPath() : m_tempFolder;
    return QStringLiteral("%1/%2_FirmWare.zip").arg(folder, QStringLiteral("NVK9MAX"));
}

bool CFirmwareUpgrade::UpgradeOffered() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both texts are parsed into four numbers, so "1.2" against "1.10" compares 2 with 10 and
    // offers the upgrade.
    return firmware::CompareVersion(m_firmwareVersion, m_latestVersion) < 0;
}

void CFirmwareUpgrade::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
    // The QPointer reads null once the receiver is destroyed, and the message is then dropped
    // instead of being posted to a dead object.
    QObject* receiver = m_receiver.data();
    if (receiver) PostWindowMessage(receiver, message, wParam, lParam);
}

bool CFirmwareUpgrade::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_stopMutex);
    // wait_for with a predicate returns the predicate's value. So this is true after a full wait
    // with no stop request, and false as soon as m_stop is set, even when it was set before the
    // wait began.
    return !m_stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

bool CFirmwareUpgrade::IsCardConnected() const {
    ICommDeviceMgmt* mgmt = m_mgmt.load();
    return mgmt && mgmt->IsConnected();
}

// Does not take m_mutex. It sends a zeroed frame carrying only the device-info command, and on an
// answer turns reply bytes 4 and 6 into the hardware and firmware texts. A null link counts as no
// answer.
bool CFirmwareUpgrade::ReadVersionsLocked(QString* firmware, QString* hardware) {
    ICommDeviceMgmt* mgmt = m_mgmt.load();
    Frame request{};
    Frame reply{};
    request[kCmdOffset] = CMD_DEVICE_INFO;
    if (!mgmt || !mgmt->SendAndReceive(request.data(), reply.data(), kInfoAttempts, kInfoTimeoutMs))
        return false;
    *hardware = firmware::NibbleVersion(reply[4]);
    *firmware = firmware::NibbleVersion(reply[6]);
    return true;
}

bool CFirmwareUpgrade::ReadDeviceVersions() {
    QString fw;
    QString hw;
    // The card is read first and the lock is taken only to store, so the exchange never holds
    // m_mutex; on failure the previous versions stay.
    if (!ReadVersionsLocked(&fw, &hw)) {
        SetMessage(QStringLiteral("获取设备信息失败"));
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmwareVersion = fw;
    m_hardwareVersion = hw;
    return true;
}

// The atomic exchange claims m_busy for the whole object, so any Start* fails while any stage
// runs. An earlier thread of this stage has already cleared m_busy, so the join waits at most for
// its last Post.
bool CFirmwareUpgrade::Launch(std::thread& thread, void (CFirmwareUpgrade::*proc)()) {
    bool expected = false;
    if (!m_busy.compare_exchange_strong(expected, true)) return false;
    if (thread.joinable()) thread.join();  // an earlier run of this stage, already finished
    // Clears a stop request left from before so the new worker's pauses and transfers are not cut
    // short at once.
    m_stop.store(false);
    thread = std::thread([this, proc] { (this->*proc)(); });
    return true;
}

bool CFirmwareUpgrade::StartUpdateCheck() {
    return Launch(m_checkThread, &CFirmwareUpgrade::UpdateCheckProc);
}

bool CFirmwareUpgrade::StartDownload() {
    // Checked before the clear so a running stage never sees the package emptied; Launch still
    // makes the atomic claim.
    if (m_busy.load()) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_package.Clear();
    }
    return Launch(m_downloadThread, &CFirmwareUpgrade::DownloadProc);
}

bool CFirmwareUpgrade::StartUpgrade() { return Launch(m_upgradeThread, &CFirmwareUpgrade::UpgradeProc); }

void CFirmwareUpgrade::UpdateCheckProc() {
    std::vector<char> buffer(cloud::kUpgradeBufferSize, '\0');
    const std::string url = cloud::EndpointUrl(cloud::kUpgradePath);
    const int n = CLibCurlHelper::HttpPost(url.c_str(), cloud::kUpgradeBody, buffer.data(),
                                           static_cast<int>(buffer.size()), curl_easy_init(), &m_stop);
    const cloud::Reply reply = cloud::ParseReply(buffer.data(), n);
    bool ok = false;
    switch (reply.status) {
        case cloud::Reply::kFetchFailed:
            SetMessage(QStringLiteral("获取服务器上的信息失败"));
            break;
        case cloud::Reply::kNotJson:
            SetMessage(QStringLiteral("解析Json失败"));
            break;
        case cloud::Reply::kRefused:
            SetMessage(QStringLiteral("从服务器上获取固件信息失败"));
            break;
        case cloud::Reply::kOk: {
            const cloud::FirmwareInfo info = cloud::ReadFirmwareInfo(reply.data);
            // The address is used only as a web address of bounded length; anything else is refused.
            if (info.url.size() > static_cast<size_t>(kMaxUrlBytes) || !cloud::IsWebUrl(info.url)) {
                // When the address is refused, neither the version nor the address is stored, and
                // the stage reports failure.
                K9_FAIL("the service sent an unusable package address");
                SetMessage(QStringLiteral("从服务器上获取固件信息失败"));
                break;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            // The service gives the version as one number; ServiceVersion turns, for example,
            // 1002000 into "1.2".
            m_latestVersion = firmware::ServiceVersion(info.currentVer);
            m_packageUrl = info.url;
            ok = true;
            break;
        }
    }
    // m_busy is cleared before the stage message so the receiver can start the next stage while
    // handling it.
    m_busy.store(false);
    Post(kMsgUpgradeStage, 1, ok ? 1 : 0);
}

bool CFirmwareUpgrade::LoadPackageBytes(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetMessage(QStringLiteral("打开固件文件失败！"));
        return false;
    }
    const qint64 size = file.size();
    if (size < 0) {
        SetMessage(QStringLiteral("获取固件文件大小失败！"));
        return false;
    }
    // The size is checked before reading, so an oversized file is refused without allocating its
    // contents.
    if (size > CFirmwarePackage::kMaxPackageBytes) {
        SetMessage(QStringLiteral("内存分配失败"));
        return false;
    }
    *bytes = file.read(size);
    // A short read, such as a file that shrank after size() was taken, fails instead of passing on
    // partial data.
    if (bytes->size() != size) {
        SetMessage(QStringLiteral("读取固件文件失败！"));
        return false;
    }
    return true;
}

void CFirmwareUpgrade::DownloadProc() {
    Post(kMsgUpgradeStatus, kStatusDownloading, 0);
    QString local;
    QString hardware;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        local = m_localPackage;
        hardware = m_hardwareVersion;
    }
    const QString temp = TempPackagePath();
    QByteArray bytes;
    bool ok = false;
    // Without a local package, the file is fetched from the address of the last update check into
    // the temporary path, read into memory and then deleted. A local package is read in place and
    // left alone.
    if (local.isEmpty()) {
        const std::string url = PackageUrl();
        // IsWebUrl is tested again because PackageUrl stays empty until an update check has
        // succeeded.
        if (!cloud::IsWebUrl(url) ||
            !CLibCurlHelper::HttpGetFile(temp, curl_easy_init(), url.c_str(),
                                         CFirmwarePackage::kMaxPackageBytes, &m_stop)) {
            SetMessage(QStringLiteral("下载固件失败！"));
        } else {
            ok = LoadPackageBytes(temp, &bytes);
        }
        QFile::remove(temp);  // the temporary file is gone once read (or failed)
    } else {
        ok = LoadPackageBytes(local, &bytes);
    }
    if (ok) {
        Post(kMsgUpgradeStatus, kStatusDownloaded, 0);
        Post(kMsgUpgradeStatus, kStatusUnpacking, 0);
        // The package is read under m_mutex and its message replaces the current one even on
        // success. On success the latest version becomes the package's own, so UpgradeOffered then
        // compares the card with the package.
        std::lock_guard<std::mutex> lock(m_mutex);
        ok = m_package.Read(bytes, hardware);
        m_message = m_package.Message();
        if (ok) m_latestVersion = m_package.Version();
    }
    if (ok) Post(kMsgUpgradeStatus, kStatusPackageRead, 0);
    m_busy.store(false);
    Post(kMsgUpgradeStage, 2, ok ? 1 : 0);
}

bool CFirmwareUpgrade::WriteStep() {
    // No transfer command exists for the images; the step reports the progress of one image.
    Post(kMsgUpgradeStatus, kStatusRange, kImageBytes);
    // Progress advances in chunks of a frame length minus 8 bytes, and the last chunk is clamped
    // so the final value equals kImageBytes exactly. Each progress message is followed by a
    // progress pause, which a stop request ends.
    const int chunk = kFrameLength - 8;
    int done = 0;
    while (done < kImageBytes) {
        done += std::min(chunk, kImageBytes - done);
        Post(kMsgUpgradeStatus, kStatusProgress, done);
        if (!Pause(m_progressPauseMs.load())) return false;
    }
    return true;
}

// Returns false with an empty message when the card is missing at the start, so the receiver can
// offer a retry; every other failure sets a message or comes from a stop request.
bool CFirmwareUpgrade::RunUpgrade() {
    Post(kMsgUpgradeStatus, kStatusPrepare, 0);
    if (!Pause(m_startPauseMs.load())) return false;
    Post(kMsgUpgradeStatus, kStatusConnecting, 0);
    // Retry stays allowed only while the connection is checked; once the card is there it is
    // withheld unless a step loses the card.
    m_retryAllowed.store(true);
    if (!IsCardConnected()) return false;  // empty message: the dialog offers the retry
    m_retryAllowed.store(false);
    QString keptFirmware;
    QString keptHardware;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        keptFirmware = m_firmwareVersion;
        keptHardware = m_hardwareVersion;
    }
    QString fw;
    QString hw;
    if (!ReadVersionsLocked(&fw, &hw)) {
        SetMessage(QStringLiteral("获取设备信息失败"));
        return false;
    }
    // The card must still report the versions stored by the last ReadDeviceVersions, or the "1.0"
    // defaults of Setup, so a different card plugged in since then is refused.
    if (fw != keptFirmware || hw != keptHardware) {
        SetMessage(
            QStringLiteral("当前设备的版本不同于之前检测到的设备，无法升级。"
                           "请稍后再重新打开固件升级界面重新升级。      "));
        return false;
    }
    m_selectedStep.store(-1);
    const std::vector<FirmwareStep>& steps = m_package.FirmwareSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        // Every step whose condition holds for the firmware read before the loop runs, in package
        // order, and the version is not updated between steps. For firmware 1.2, steps "L2.0" and
        // "G1.0" both run.
        if (!firmware::MeetsCondition(steps[i].needVersion, keptFirmware)) continue;
        // After the loop this holds the index of the last step run, or -1 when no condition held.
        m_selectedStep.store(static_cast<int>(i));
        Post(kMsgUpgradeStatus, kStatusWriting, static_cast<intptr_t>(i));
        if (!Pause(m_stepPauseMs.load())) return false;
        if (!WriteStep()) return false;
        if (!IsCardConnected()) {
            // The card went away while the step ran: the step did not reach it, so the upgrade
            // cannot count as done; once the card is back the user may run it again.
            m_retryAllowed.store(true);
            K9_FAIL("the card was removed during firmware step %zu", i);
            return false;
        }
    }
    if (m_selectedStep.load() < 0) {
        SetMessage(QStringLiteral("没有进行固件更新，因为没有找到合适的固件"));
        return false;
    }
    return true;
}

// As in the other workers, m_busy is cleared before posting; stage 3's result is RunUpgrade's.
void CFirmwareUpgrade::UpgradeProc() {
    const bool ok = RunUpgrade();
    m_busy.store(false);
    Post(kMsgUpgradeStage, 3, ok ? 1 : 0);
}

}  // namespace k9
