#include "sim/CloudSimulator.h"

#include <httplib.h>
#include <json/json.h>

#include <chrono>
#include <cstring>
#include <functional>

namespace k9 {

namespace {

// "/tuning" is 7 characters, so the req.path.substr(7) calls yield keys such as
// "/api/live/findByCategory.json".
constexpr const char* kPrefix = "/tuning";

// An empty indentation string gives compact one-line JSON.
std::string ToJson(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

std::string Reply(const Json::Value& data) {
    Json::Value root;
    root["message"] = "ok";
    root["data"] = data;
    return ToJson(root);
}

// A missing or non-numeric field reads as 0.
int FormInt(const httplib::Request& req, const char* name) {
    // The body is form-encoded; httplib parses it into params for this content type.
    if (req.has_param(name)) return std::atoi(req.get_param_value(name).c_str());
    return 0;
}

}  // namespace

// Sound category ids 1…3 match the categories listed, and sound ids 101…301 become the file names
// in the sound URLs.
CloudSimulator::CloudSimulator() {
    m_effects = {{"流行", "明亮人声", MakeEffectFile(1)},
                 {"流行", "温暖混响", MakeEffectFile(2)},
                 {"R&B", "丝滑", MakeEffectFile(3)}};
    m_categories = {{1, "搞笑"}, {2, "R&B"}, {3, "掌声"}};
    m_sounds = {{101, 1, "哈哈", MakeMp3(8)},
                {102, 1, "咚咚", MakeMp3(6)},
                {201, 2, "律动", MakeMp3(10)},
                {301, 3, "鼓掌", MakeMp3(8)}};
    m_package = sim::MakeFirmwarePackage(sim::FirmwarePackageKind::kValid);
}

CloudSimulator::~CloudSimulator() { Stop(); }

// With seed 1 the volume value is 40 + 5 % 50 = 45 and the echo value 20 + 7 % 60 = 27; seed 3
// gives 55 and 41. The values are written in the host's byte order.
QByteArray CloudSimulator::MakeEffectFile(int seed) {
    // Version 2, 16-byte parameter records, block record sizes 8/8/24, one record per block and two
    // parameter records (microphone volume and echo level), all varied by the seed.
    QByteArray out;
    auto put32 = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    put32(2);
    put32(0);
    put32(16);
    put32(32);
    put32(8);
    put32(8);
    put32(24);
    put32(8);
    put32(8);
    put32(24);
    // 40 filler bytes, (i·13 + seed) masked to 0…127.
    for (int i = 0; i < 8 + 8 + 24; ++i) out.append(static_cast<char>((i * 13 + seed) & 0x7F));
    auto putParam = [&](int32_t k, int32_t low, int32_t high, float value) {
        put32(static_cast<uint32_t>(k));
        put32(static_cast<uint32_t>(low));
        put32(static_cast<uint32_t>(high));
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        put32(bits);
    };
    putParam(1, 0, 100, static_cast<float>(40 + seed * 5 % 50));
    putParam(2, 0, 100, static_cast<float>(20 + seed * 7 % 60));
    return out;
}

// A file of n frames is n·417 bytes: 8 frames make 3336.
QByteArray CloudSimulator::MakeMp3(int frames) {
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no padding: 417-byte frames whose zero side
    // information decodes as silence.
    QByteArray frame(417, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0xC0);  // mono
    QByteArray out;
    for (int i = 0; i < frames; ++i) out.append(frame);
    return out;
}

// A repeated Start only reports whether the first bind worked. Routes are installed before
// binding, and a failed bind drops the server so Start can be tried again.
bool CloudSimulator::Start() {
    if (m_server) return m_port > 0;
    m_server = std::make_unique<httplib::Server>();
    Install();
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        m_server.reset();
        m_port = 0;
        return false;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits up to about 2000 one-millisecond sleeps for the server to run, and returns true even
    // if that wait ran out.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// m_stopping is raised first so handlers sleeping in Delay return and the join can finish. It is
// lowered again so a later Start delays normally.
void CloudSimulator::Stop() {
    if (!m_server) return;
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
    m_stopping = false;
}

// Gives port 0 until Start has bound a port.
QString CloudSimulator::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/tuning").arg(m_port); }

void CloudSimulator::SetTransportFault(Transport fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transport = fault;
}

void CloudSimulator::SetFailure(Failure failure) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failure = failure;
}
void CloudSimulator::SetDelayMs(int ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delayMs = ms;
}
void CloudSimulator::SetHostileNames(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hostile = on;
}
void CloudSimulator::SetFirmwareVersion(int currentVer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentVer = currentVer;
}
void CloudSimulator::SetFirmwarePackage(sim::FirmwarePackageKind kind) {
    SetFirmwarePackageBytes(sim::MakeFirmwarePackage(kind));
}
void CloudSimulator::SetFirmwarePackageBytes(QByteArray package) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_package = std::move(package);
}
void CloudSimulator::SetFirmwareUrl(std::string url) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmwareUrl = std::move(url);
}
// Keyed by the path after /tuning; a second call for the same path replaces the first reply.
void CloudSimulator::SetRawReply(const std::string& path, int status, std::string body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_raw[path] = {status, std::move(body)};
}
void CloudSimulator::ClearRawReplies() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_raw.clear();
}
// Same path form as SetRawReply; 0 for a path never requested.
int CloudSimulator::RequestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_counts.find(path);
    return it == m_counts.end() ? 0 : it->second;
}
std::vector<CloudSimulator::CloudEffect> CloudSimulator::Effects() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_effects;
}
std::vector<CloudSimulator::SoundCategory> CloudSimulator::Categories() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_categories;
}
std::vector<CloudSimulator::CloudSound> CloudSimulator::Sounds() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sounds;
}

std::string CloudSimulator::FileUrl(const std::string& file) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + kPrefix + "/files/" + file;
}

// A delay of 0 ends at the first check; otherwise m_delayMs is reread every 5 ms.
void CloudSimulator::Delay() {
    // In small slices, so stopping the server, or lifting the delay, is not held up by a slow reply
    // (a service that answers again answers the requests it was sitting on too).
    const auto start = std::chrono::steady_clock::now();
    while (!m_stopping) {
        int ms = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ms = m_delayMs;
        }
        if (std::chrono::steady_clock::now() >= start + std::chrono::milliseconds(ms)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Counts the request, then answers with a raw reply or the chosen failure and returns true; kNone
// returns false so the caller sends the real data.
bool CloudSimulator::ServeFailure(const std::string& path, void* response) {
    auto& res = *static_cast<httplib::Response*>(response);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts[path];
    auto raw = m_raw.find(path);
    if (raw != m_raw.end()) {
        res.status = raw->second.first;
        res.set_content(raw->second.second, "application/json");
        return true;
    }
    switch (m_failure) {
        case Failure::kNone:
            return false;
        case Failure::kHttp500:
            res.status = 500;
            res.set_content("{\"message\":\"internal error\"}", "application/json");
            return true;
        case Failure::kMalformedJson:
            // Cut off inside the first object, so a JSON parser fails on it.
            res.set_content("{\"message\":\"ok\",\"data\":[{\"id\":1,", "application/json");
            return true;
        case Failure::kMessageNotOk:
            res.set_content("{\"message\":\"服务维护中\",\"data\":[]}", "application/json");
            return true;
        case Failure::kOversized: {
            // About 200 KiB of padding inside a valid envelope.
            std::string body = "{\"message\":\"ok\",\"data\":[],\"pad\":\"";
            body.append(200 * 1024, 'x');
            body += "\"}";
            res.set_content(body, "application/json");
            return true;
        }
    }
    return false;
}

void CloudSimulator::Install() {
    InstallServiceRoutes();
    InstallFileRoutes();
    InstallTransportFaults();
    InstallRawReplies();
}

// Delay runs without the lock; the data callback runs with m_mutex held, so the lambdas below read
// members without locking themselves.
void CloudSimulator::InstallServiceRoutes() {
    // Every endpoint: the delay, the failure switches, then its data read under the lock.
    using Data = std::function<Json::Value(const httplib::Request&)>;
    auto serve = [this](const char* endpoint, Data data) {
        m_server->Post(std::string(kPrefix) + endpoint,
                       [this, data = std::move(data)](const httplib::Request& req, httplib::Response& res) {
                           Delay();
                           if (ServeFailure(req.path.substr(7), &res)) return;
                           std::lock_guard<std::mutex> lock(m_mutex);
                           res.set_content(Reply(data(req)), "application/json");
                       });
    };
    serve("/api/effect_sound/getSoundByCategory.json", [this](const httplib::Request&) {
        Json::Value data(Json::arrayValue);
        for (size_t i = 0; i < m_effects.size(); ++i) {
            Json::Value e;
            e["categoryName"] = m_hostile ? "../../x" : m_effects[i].category;
            e["soundName"] = m_hostile ? "../../x" : m_effects[i].name;
            // The list index becomes the file name, which the effect file route matches by index.
            // Hostile mode puts parent-directory segments into names and URLs.
            e["url"] = FileUrl("effect/" + std::to_string(i) + ".dteff" + (m_hostile ? "?f=..\\..\\x" : ""));
            data.append(e);
        }
        return data;
    });
    serve("/api/live/getSpecialEffectCategory.json", [this](const httplib::Request&) {
        Json::Value data(Json::arrayValue);
        for (const SoundCategory& c : m_categories) {
            Json::Value e;
            e["id"] = c.id;
            e["categoryName"] = m_hostile ? "../../x" : c.name;
            data.append(e);
        }
        return data;
    });
    // Only sounds of the posted categoryId; a missing field gives 0, which matches none of the
    // built sounds.
    serve("/api/live/findByCategory.json", [this](const httplib::Request& req) {
        const int category = FormInt(req, "categoryId");
        Json::Value data(Json::arrayValue);
        for (const CloudSound& snd : m_sounds) {
            if (snd.categoryId != category) continue;
            Json::Value e;
            e["id"] = snd.id;
            e["name"] = m_hostile ? "../../x" : snd.name;
            e["url"] =
                FileUrl("sound/" + std::to_string(snd.id) + ".mp3" + (m_hostile ? "?f=..\\..\\x" : ""));
            data.append(e);
        }
        return data;
    });
    serve("/api/effect_sound/checkAppUpgrade.json", [this](const httplib::Request&) {
        Json::Value data;
        data["currentVer"] = m_currentVer;
        // An empty override points at the local firmware file route.
        data["url"] = m_firmwareUrl.empty() ? FileUrl("firmware/K9MAX_FW.zip") : m_firmwareUrl;
        return data;
    });
}

// File routes count their requests but skip ServeFailure; an unknown effect index or sound id gets
// a 404.
void CloudSimulator::InstallFileRoutes() {
    httplib::Server& s = *m_server;
    const std::string p = kPrefix;
    s.Get(p + R"(/files/effect/(\d+)\.dteff)", [this](const httplib::Request& req, httplib::Response& res) {
        Delay();
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[req.path.substr(7)];
        const size_t i = std::stoul(req.matches[1].str());
        if (i >= m_effects.size()) {
            res.status = 404;
            res.set_content("no such effect", "text/plain");
            return;
        }
        res.set_content(m_effects[i].file.toStdString(), "application/octet-stream");
    });
    s.Get(p + R"(/files/sound/(\d+)\.mp3)", [this](const httplib::Request& req, httplib::Response& res) {
        Delay();
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[req.path.substr(7)];
        const int id = std::atoi(req.matches[1].str().c_str());
        for (const CloudSound& snd : m_sounds) {
            if (snd.id == id) {
                res.set_content(snd.mp3.toStdString(), "audio/mpeg");
                return;
            }
        }
        res.status = 404;
        res.set_content("no such sound", "text/plain");
    });
    s.Get(p + "/files/firmware/K9MAX_FW.zip", [this](const httplib::Request& req, httplib::Response& res) {
        Delay();
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[req.path.substr(7)];
        // Of the failure switches, only kHttp500 reaches the firmware download.
        if (m_failure == Failure::kHttp500) {
            res.status = 500;
            res.set_content("internal error", "text/plain");
            return;
        }
        res.set_content(m_package.toStdString(), "application/zip");
    });
}

void CloudSimulator::InstallTransportFaults() {
    httplib::Server& s = *m_server;
    // The transport faults spoil whatever the handler answered, on its way out.
    s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Only paths under /tuning are spoiled; the fault is read under the lock and the handler's
        // Content-Type kept.
        if (req.path.rfind(kPrefix, 0) != 0) return;
        Transport fault = Transport::kNone;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            fault = m_transport;
        }
        const std::string type = res.get_header_value("Content-Type");
        switch (fault) {
            case Transport::kNone:
                break;
            case Transport::kServerError:
                res.status = 500;
                res.set_content("internal error", "text/plain");
                res.headers.erase("Content-Length");  // announced for the body the handler gave
                res.set_header("Content-Length", std::to_string(res.body.size()));
                break;
            case Transport::kTruncatedBody:
                // A 100-byte body becomes its first 50 bytes with a matching length, so the reply
                // looks complete but is cut.
                res.set_content(res.body.substr(0, res.body.size() / 2), type.c_str());
                res.headers.erase("Content-Length");  // announced for the body the handler gave
                res.set_header("Content-Length", std::to_string(res.body.size()));
                break;
            case Transport::kClosedMidBody: {
                // The full length is still announced. A 1000-byte body sends 500 bytes; the next
                // call, at offset 500, returns false and the connection closes short.
                auto body = std::make_shared<std::string>(std::move(res.body));
                res.body.clear();
                res.set_content_provider(body->size(), type.c_str(),
                                         [body](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset != 0) return false;  // drops the connection
                                             sink.write(body->data(), body->size() / 2);
                                             return true;
                                         });
                break;
            }
        }
    });
}

void CloudSimulator::InstallRawReplies() {
    httplib::Server& s = *m_server;
    // An error reply that has no body gets a small JSON one.
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content("{\"message\":\"not found\"}", "application/json");
    });
    // Raw replies may name any path, also one the service does not have.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // A raw reply is sent before routing, so it skips Delay and the route handlers and is
        // counted here instead; paths without one go on to normal routing.
        if (req.path.rfind(kPrefix, 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
        const std::string path = req.path.substr(7);
        std::lock_guard<std::mutex> lock(m_mutex);
        auto raw = m_raw.find(path);
        if (raw == m_raw.end()) return httplib::Server::HandlerResponse::Unhandled;
        ++m_counts[path];
        res.status = raw->second.first;
        res.set_content(raw->second.second, "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });
}

}  // namespace k9
