// Fuzz target: what reaches the panel's control API from outside. The first byte chooses the
// reader: a control message (the Unix socket's lines, the WebSocket's texts) or an HTTP request head
// of the web port with the access decision on it.
#include <cstddef>
#include <cstdint>

#include "remote/RemoteAccess.h"
#include "remote/RemoteMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        k9::HttpHead head;
        if (k9::ParseHttpHead(text, &head) != k9::HeadStatus::kComplete) return 0;
        const k9::AccessPolicy policy{
            9747, (data[0] & 2) != 0, {QStringLiteral("192.168.1.5")}, QStringLiteral("secret")};
        k9::CheckPageAccess(head, policy);
        k9::CheckSocketAccess(head, (data[0] & 4) != 0, policy);
        head.IsWebSocketUpgrade();
        return 0;
    }
    k9::RemoteRequest request;
    k9::RemoteError error;
    const bool ok = k9::ParseRemoteRequest(text, &request, &error);
    k9::RemoteText(ok ? k9::RemoteReply(request.id, request.args) : k9::RemoteErrorReply(request.id, error));
    return 0;
}
