#pragma once
// CLibCurlHelper: the two blocking HTTP operations every cloud request goes through, over
// libcurl's easy interface.
//
// Threads: both operations may run on any number of worker threads at once, each with its own
// easy handle and buffer; they keep no shared state besides the timeouts. GlobalInit() is called
// once on the UI thread at start-up, before any worker creates a handle. Never call them on the UI
// thread: they block for up to their total timeout.
//
// Only http and https addresses are fetched (other schemes are refused by libcurl); https peers
// are verified against the system's CA store.

#include <QString>
#include <atomic>
#include <cstdint>

typedef void CURL;

namespace k9 {

class CLibCurlHelper {
  public:
    // Files larger than this are refused while they download (the firmware package and the cloud
    // clips are far smaller).
    static constexpr int64_t kDefaultMaxDownloadBytes = 64LL * 1024 * 1024;

    // How far a download has come: bytes received and the size the server announced (0 while
    // unknown). Written by the downloading thread, readable from any thread.
    struct DownloadProgress {
        std::atomic<int64_t> received{0};
        std::atomic<int64_t> expected{0};
    };

    // libcurl's process-wide initialisation; later calls do nothing.
    static void GlobalInit();

    // POSTs `body` (form-encoded; null sends an empty body) to `url` and stores the reply in
    // `buffer`, which the caller has zeroed. The reply must leave at least one byte free: a reply
    // that does not fit whole aborts the transfer. Returns the bytes stored, or -1 on a transfer
    // error or a status outside 200…299 (one log line). `easy` is consumed (null: -1). A set
    // `abort` flag ends the transfer early (-1).
    static int HttpPost(const char* url, const char* body, char* buffer, int bufferSize, CURL* easy,
                        const std::atomic<bool>* abort = nullptr);

    // GETs `url` into `path`: 1 on success, 0 on failure. The reply is written to "<path>.part" in
    // the same folder and renamed over `path` only when it arrived whole, so a failed or
    // interrupted download never leaves a partial file under the final name (the partial file is
    // removed). A path that cannot be written fails before any request. Replies larger than
    // `maxBytes` abort. `easy` is consumed (null: 0). `progress`, when given, follows the transfer.
    static int HttpGetFile(const QString& path, CURL* easy, const char* url,
                           int64_t maxBytes = kDefaultMaxDownloadBytes,
                           const std::atomic<bool>* abort = nullptr, DownloadProgress* progress = nullptr);

    // Timeouts in milliseconds (service calls 7000 connect/total, downloads 3000). Tests shorten
    // them; any thread.
    static void SetTimeouts(int postMs, int getMs);
    static int PostTimeoutMs();
    static int GetTimeoutMs();
};

}  // namespace k9
