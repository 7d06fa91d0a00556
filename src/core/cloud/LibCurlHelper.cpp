/*
 * Performs the two blocking HTTP requests over libcurl's easy interface: a form POST whose reply
 * goes into a caller's fixed buffer, and a GET streamed into a ".part" file that is renamed over
 * the target only on success. Both set up the caller's handle, limit it to http/https with peer
 * and host verification, run it through PerformWithSuccessStatus and then clean the handle up, so
 * a handle serves one call. The write and progress callbacks get small per-call structs through
 * their user pointers; these live on the caller's stack for the length of curl_easy_perform.
 */
#include "core/cloud/LibCurlHelper.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/base/Log.h"

namespace k9 {

namespace {

// Shared by all threads and read once when a request starts, so SetTimeouts only affects requests
// that begin after it.
std::atomic<int> g_postTimeoutMs{7000};
std::atomic<int> g_getTimeoutMs{3000};

// size is the whole buffer including the byte kept for the NUL; filled counts the bytes stored so
// far.
struct ReplyBuffer {
    char* data = nullptr;
    size_t size = 0;
    size_t filled = 0;
};

// Refuses a chunk once the buffer is full, and copies only what fits otherwise: a short count
// makes libcurl abort, so a reply that does not fit whole always fails. The last byte stays free
// for the terminating NUL the caller relies on.
size_t WriteToBuffer(char* chunk, size_t size, size_t count, void* user) {
    auto* buf = static_cast<ReplyBuffer*>(user);
    const size_t bytes = size * count;
    // Example: size 10 and filled 7 give room 2; at filled 9 the room is 0.
    const size_t room = buf->size > buf->filled + 1 ? buf->size - buf->filled - 1 : 0;
    if (room == 0) return bytes == 0 ? 0 : CURL_WRITEFUNC_ERROR;
    // Example: a 5-byte chunk with room 2 copies 2 and returns 2, and that short count ends the
    // transfer with a write error.
    const size_t n = bytes < room ? bytes : room;
    std::memcpy(buf->data + buf->filled, chunk, n);
    buf->filled += n;
    return n;
}

// written counts bytes on disk, maxBytes is the cap, expected is the size the server announced,
// and abort and progress may be null.
struct FileSink {
    std::FILE* file = nullptr;
    int64_t written = 0;
    int64_t maxBytes = 0;
    int64_t expected = 0;
    const std::atomic<bool>* abort = nullptr;
    CLibCurlHelper::DownloadProgress* progress = nullptr;
};

size_t WriteToFile(char* chunk, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const size_t bytes = size * count;
    // The check comes before writing, so a chunk that would pass the cap is refused whole.
    // Example: maxBytes 100, written 90, chunk 16 gives 106 > 100, and nothing is written.
    if (sink->written + static_cast<int64_t>(bytes) > sink->maxBytes) return CURL_WRITEFUNC_ERROR;
    // A short fwrite returns fewer bytes than given, which libcurl treats as a failed write.
    const size_t n = std::fwrite(chunk, 1, bytes, sink->file);
    sink->written += static_cast<int64_t>(n);
    if (sink->progress) sink->progress->received = sink->written;
    return n;
}

// Nonzero aborts the transfer; total is 0 while the size is unknown, which the guard below lets
// through.
int FileProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<FileSink*>(user);
    sink->expected = static_cast<int64_t>(total);
    if (sink->progress) sink->progress->expected = sink->expected;
    if (total > 0 && total > sink->maxBytes) return 1;  // announced size already too large
    return sink->abort && sink->abort->load() ? 1 : 0;
}

int AbortProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort && abort->load() ? 1 : 0;
}

void RestrictToWeb(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

// Runs the transfer and tells whether it ended with a 2xx status. The two requests log a failed
// transfer in their own words, so the caller names the format.
bool PerformWithSuccessStatus(CURL* easy, const char* url, const char* performFailure) {
    const CURLcode code = curl_easy_perform(easy);
    if (code != CURLE_OK) {
        K9_FAIL(performFailure, url, static_cast<int>(code));
        return false;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Example: 204 passes, while 304 or 404 logs the status and fails.
    if (status < 200 || status > 299) {
        K9_FAIL("url:%s return code:%ld.", url, status);
        return false;
    }
    return true;
}

}  // namespace

void CLibCurlHelper::GlobalInit() {
    static std::once_flag once;
    // call_once keeps concurrent first calls from running curl_global_init twice.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

void CLibCurlHelper::SetTimeouts(int postMs, int getMs) {
    g_postTimeoutMs.store(postMs);
    g_getTimeoutMs.store(getMs);
}
int CLibCurlHelper::PostTimeoutMs() { return g_postTimeoutMs.load(); }
int CLibCurlHelper::GetTimeoutMs() { return g_getTimeoutMs.load(); }

int CLibCurlHelper::HttpPost(const char* url, const char* body, char* buffer, int bufferSize, CURL* easy,
                             const std::atomic<bool>* abort) {
    if (!easy) return -1;
    // The handle is consumed even when the arguments are refused.
    if (!url || !buffer || bufferSize <= 0) {
        curl_easy_cleanup(easy);
        return -1;
    }
    ReplyBuffer reply{buffer, static_cast<size_t>(bufferSize), 0};
    // The header list must outlive curl_easy_perform; it is freed only after the transfer.
    curl_slist* headers =
        curl_slist_append(nullptr, "Content-Type:application/x-www-form-urlencoded;charset=UTF-8");
    const long timeoutMs = PostTimeoutMs();
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body : "");
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    // Without NOSIGNAL, libcurl may use signals for its timeouts, which does not suit requests on
    // several worker threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    RestrictToWeb(easy);
    // The progress callback is only enabled when there is a flag to poll; NOPROGRESS 0 turns it
    // on.
    if (abort) {
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &AbortProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, abort);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }

    // The count excludes the terminating NUL, which comes from the caller zeroing the buffer.
    const int result = PerformWithSuccessStatus(easy, url, "url:%s easy_perform return CURLcode:%d")
                           ? static_cast<int>(reply.filled)
                           : -1;
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return result;
}

int CLibCurlHelper::HttpGetFile(const QString& path, CURL* easy, const char* url, int64_t maxBytes,
                                const std::atomic<bool>* abort, DownloadProgress* progress) {
    if (!easy) return 0;
    const QString partPath = path + QStringLiteral(".part");
    // A null url opens nothing and takes the failure path below, so no request is made.
    std::FILE* file = url ? std::fopen(QFile::encodeName(partPath).constData(), "wb") : nullptr;
    if (!file) {
        K9_FAIL("cannot write %s", qUtf8Printable(partPath));
        curl_easy_cleanup(easy);
        return 0;
    }
    FileSink sink{file, 0, maxBytes, 0, abort, progress};
    const long timeoutMs = GetTimeoutMs();
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &FileProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    // libcurl refuses a reply whose announced size passes the cap; WriteToFile and FileProgress
    // cover replies whose size is not announced.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    RestrictToWeb(easy);

    int result = PerformWithSuccessStatus(easy, url, "url:%s easy_perform return:%d") ? 1 : 0;
    // A failed fclose can mean buffered bytes never reached the disk, so the download counts as
    // failed.
    if (std::fclose(file) != 0) result = 0;
    curl_easy_cleanup(easy);
    if (result == 1) {
        // QFile::rename does not overwrite an existing file, so the old target is removed first.
        QFile::remove(path);
        if (!QFile::rename(partPath, path)) {
            K9_FAIL("cannot rename %s", qUtf8Printable(partPath));
            result = 0;
        }
    }
    if (result == 0) QFile::remove(partPath);
    return result;
}

}  // namespace k9
