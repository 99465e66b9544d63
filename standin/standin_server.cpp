#include "standin/standin_server.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <stdexcept>
#include <thread>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "standin/course_pages.h"

namespace {

using Operation = ServiceAnswer (AccountStore::*)(int, const JsonDocument&);

// The name becomes the last path segment, and the operation is called on the shared store with the
// handler's region and the parsed body.
struct Route {
    const char* name;
    Operation operation;
};

// Each becomes a POST under /kovaro-passport/user/ on every server, the TLS one included.
constexpr Route kSigninRoutes[] = {
    {"login", &AccountStore::login},
    {"listSelectChildren", &AccountStore::listSelectChildren},
    {"selectChild", &AccountStore::selectChild},
    {"loginOut", &AccountStore::loginOut},
    {"getIconBase", &AccountStore::getIconBase},
    {"addChild", &AccountStore::addChild},
    {"updateChild", &AccountStore::updateChild},
    {"regist", &AccountStore::regist},
    {"resetPasswd", &AccountStore::resetPasswd},
    {"smsMessage", &AccountStore::smsMessage},
    {"smsEmail", &AccountStore::smsEmail},
};

// These are served under the region's application prefix, e.g. /piano/kovaro-app/app/findReview in
// region 2.
constexpr Route kReviewRoutes[] = {
    {"findReview", &AccountStore::findReview},
    {"saveReview", &AccountStore::saveReview},
};

constexpr const char* kJsonType = "application/json; charset=utf-8";

// Applies a switch's delay and says what it does to the answer.
std::optional<Fault> takeFault(FaultSwitches& faults, const httplib::Request& request)
{
    // The sleep holds the handler's own thread, so the client gets nothing until the delay has
    // passed.
    std::optional<Fault> fault = faults.take(request.path);
    if (fault && fault->delay.count() > 0) {
        std::this_thread::sleep_for(fault->delay);
    }
    return fault;
}

void sendText(httplib::Response& response, int status, const std::string& body, const char* type,
              const std::optional<Fault>& fault)
{
    // A switch's nonzero status, e.g. 503, replaces the given one; no switch, or status 0, keeps
    // it.
    response.status = fault && fault->status != 0 ? fault->status : status;
    if (fault && fault->notJson) {
        // The HTML body is sent whatever type was asked for, so the client gets a body it cannot
        // parse as JSON.
        response.set_content("<html><body>stand-in fault: this is not JSON</body></html>", "text/html");
    } else {
        response.set_content(body, type);
    }
}

void sendAnswer(httplib::Response& response, const ServiceAnswer& answer, const std::optional<Fault>& fault)
{
    // Service answers go out as HTTP 200 unless a switch sets the status; success or failure is
    // carried by the JSON code.
    sendText(response, 200, answer.toJson(), kJsonType, fault);
}

// Runs an operation on the request body; a body that is not a JSON object is refused with
// code -1 and a failure of the data folder answers code 1. A switch's code replaces it all.
ServiceAnswer runOperation(const std::function<ServiceAnswer(const JsonDocument&)>& operation,
                           const std::string& body, const std::optional<Fault>& fault)
{
    // The switch's code is checked before parsing, so even an invalid body gets the switch's
    // answer and the operation never runs.
    if (fault && fault->code) {
        return ServiceAnswer::failure(*fault->code, "stand-in fault");
    }
    const JsonDocument document = parseJson(body);
    if (!document.isParsed() || !document.document.IsObject()) {
        return ServiceAnswer::failure(kCodeInvalidRequest, "the body is no JSON object");
    }
    // Any std::exception from the operation is logged to stderr and turned into an answer, rather
    // than leaving the handler.
    try {
        return operation(document);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "standin: %s\n", error.what());
        return ServiceAnswer::failure(kCodeSystemError, "system error");
    }
}

// The first position of a "bytes=N-..." or "bytes N-M/T" header value.
std::optional<long long> rangeStart(std::string_view value)
{
    // Worked cases: "bytes=500-" and "bytes 500-999/2000" both give 500, while "bytes=-500" has no
    // digits before the '-' and gives nothing, as does a number without a '-' after it.
    std::size_t at = value.find_first_not_of(' ');
    if (at == std::string_view::npos || value.substr(at, 5) != "bytes") {
        return std::nullopt;
    }
    // Skips the spaces or '=' between the unit and the first number.
    at = value.find_first_not_of(" =", at + 5);
    const std::size_t digits = at == std::string_view::npos ? 0 : value.find_first_not_of("0123456789", at);
    // At most 18 digits are taken, so std::stoll stays inside long long, whose largest value has
    // 19 digits.
    if (at == std::string_view::npos || digits == at || digits == std::string_view::npos ||
        digits - at > 18 || value[digits] != '-') {
        return std::nullopt;
    }
    return std::stoll(std::string(value.substr(at, digits - at)));
}

// The resume offset of a download. A GET resumes with "Range: bytes=N-"; libcurl's range of
// a POST comes as "Content-Range: bytes N-M/T" instead, so both are read.
std::optional<long long> requestedOffset(const httplib::Request& request)
{
    // Range is read first, and Content-Range only when Range is absent or unreadable.
    if (const std::optional<long long> start = rangeStart(request.get_header_value("Range"))) {
        return start;
    }
    return rangeStart(request.get_header_value("Content-Range"));
}

// Before binding: the listener's option passes to every connection it accepts. The header
// and the body go out as two writes, and with Nagle on a kept connection holds the body until
// the client's delayed acknowledgement (about 40 ms). The library's default closes a kept
// connection after five requests.
void keepConnectionsQuick(httplib::Server& server)
{
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100);
}

// Always the loopback address, as every server binds only to 127.0.0.1.
std::string origin(bool tls, int port)
{
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
}

}  // namespace

// The store and the library are held by reference, so they must outlive this server and its accept
// threads.
StandinServer::StandinServer(ServerSettings settings, AccountStore& store, const SongLibrary& library)
    : settings_(std::move(settings))
    , store_(store)
    , library_(library)
{
}

StandinServer::~StandinServer()
{
    // The accept threads must end before servers_ and the objects the handlers use are destroyed.
    stop();
}

// Region selects the store's region for every operation and token check; appPrefix goes only
// before the application paths, never before the sign-in paths.
void StandinServer::addRoutes(httplib::Server& server, int region, const std::string& appPrefix)
{
    for (const Route& route : kSigninRoutes) {
        server.Post(std::string("/kovaro-passport/user/") + route.name,
                    [this, region, operation = route.operation](const httplib::Request& request,
                                                                httplib::Response& response) {
                        const std::optional<Fault> fault = takeFault(faults_, request);
                        // The operation runs inside runOperation, which does the parsing, the
                        // object check and the switch's code.
                        const ServiceAnswer answer = runOperation(
                            [&](const JsonDocument& body) { return (store_.*operation)(region, body); },
                            request.body, fault);
                        sendAnswer(response, answer, fault);
                    });
    }
    const std::string app = appPrefix + "/kovaro-app/app/";
    for (const Route& route : kReviewRoutes) {
        server.Post(
            app + route.name,
            [this, region, operation = route.operation](const httplib::Request& request,
                                                        httplib::Response& response) {
                const std::optional<Fault> fault = takeFault(faults_, request);
                sendAnswer(
                    response,
                    runOperation([&](const JsonDocument& body) { return (store_.*operation)(region, body); },
                                 request.body, fault),
                    fault);
            });
    }
    server.Post(app + "musicLibrary",
                [this, region](const httplib::Request& request, httplib::Response& response) {
                    const std::optional<Fault> fault = takeFault(faults_, request);
                    sendAnswer(response,
                               runOperation(
                                   [&](const JsonDocument& body) {
                                       // The token check is inside runOperation, so a body that is
                                       // not a JSON object gets the invalid-request code before
                                       // any token is looked at.
                                       return store_.childOfToken(region, jsonGetString(body, "tokenId"))
                                           ? ServiceAnswer::success(library_.libraryJson())
                                           : ServiceAnswer::failure(kCodeTokenExpired, "sign-in expired");
                                   },
                                   request.body, fault),
                               fault);
                });
    server.Post(app + "downloadSourcesLength",
                [this, region](const httplib::Request& request, httplib::Response& response) {
                    const std::optional<Fault> fault = takeFault(faults_, request);
                    // Unlike the JSON routes, a body that does not parse is not refused here, and
                    // the token and path lookups decide the answer.
                    const JsonDocument body = parseJson(request.body);
                    const std::optional<std::string> package =
                        library_.packageFile(jsonGetString(body, "path"));
                    const bool allowed =
                        store_.childOfToken(region, jsonGetString(body, "tokenId")).has_value();
                    // The client reads a leading number; 0 makes it give the download up.
                    std::uintmax_t length = 0;
                    std::error_code error;
                    if (allowed && package) {
                        length = std::filesystem::file_size(*package, error);
                    }
                    // A failed file_size sets error and also sends 0; this answer is plain text,
                    // not the JSON form.
                    sendText(response, 200, std::to_string(error ? 0 : length), "text/plain", fault);
                });
    server.Post(
        app + "downloadSources",
        [this, region](const httplib::Request& request, httplib::Response& response) {
            const std::optional<Fault> fault = takeFault(faults_, request);
            // Ranges are answered here from either header; the library must not cut the body again.
            const_cast<httplib::Request&>(request).ranges.clear();
            const JsonDocument body = parseJson(request.body);
            // A refused token gets HTTP 403 together with the JSON failure, so both the status and
            // the code show the expiry.
            if (!store_.childOfToken(region, jsonGetString(body, "tokenId"))) {
                sendText(response, 403, ServiceAnswer::failure(kCodeTokenExpired, "sign-in expired").toJson(),
                         kJsonType, fault);
                return;
            }
            const std::optional<std::string> package = library_.packageFile(jsonGetString(body, "path"));
            std::error_code error;
            // -1 is used only when there is no package, and the next check answers that case
            // before the size is used.
            const long long size =
                package ? static_cast<long long>(std::filesystem::file_size(*package, error)) : -1;
            if (!package || error) {
                sendText(response, 404, ServiceAnswer::failure(kCodeNoAccount, "no such package").toJson(),
                         kJsonType, fault);
                return;
            }
            const std::optional<long long> offset = requestedOffset(request);
            if (offset && *offset >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                response.set_content("", "application/zip");
                return;
            }
            const long long start = offset.value_or(0);
            const long long length = size - start;
            if (offset) {
                response.status = 206;
                response.set_header("Content-Range",
                                    "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" +
                                        std::to_string(size));
            } else {
                response.status = 200;
            }
            // A switch's status replaces 200 or 206 but keeps the Content-Range header set above.
            if (fault && fault->status != 0) {
                response.status = fault->status;
            }
            // A negative cutAfterBytes means no cut. A cut of 100 on 600 bytes sends 100 bytes
            // while the declared length stays 600, so the client receives a short body.
            const long long limit =
                fault && fault->cutAfterBytes >= 0 ? std::min(length, fault->cutAfterBytes) : length;
            // The stream is shared with the provider lambda, which the library calls after this
            // handler returns, so it cannot live on this stack.
            auto file = std::make_shared<std::ifstream>(*package, std::ios::binary);
            file->seekg(start);
            response.set_content_provider(
                static_cast<std::size_t>(length), "application/zip",
                [file, limit](std::size_t sent, std::size_t wanted, httplib::DataSink& sink) {
                    if (static_cast<long long>(sent) >= limit) {
                        return false;  // the cut-off switch: the connection ends short of the length
                    }
                    // Each chunk is at most 64 KiB, no more than the library asks for, and never
                    // past the cut limit.
                    std::vector<char> chunk(
                        std::min<std::size_t>({wanted, 64 * 1024, static_cast<std::size_t>(limit) - sent}));
                    file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                    const auto count = static_cast<std::size_t>(file->gcount());
                    // A read of 0 bytes, e.g. from a file shorter than its measured size, or a
                    // failed write ends the transfer.
                    return count > 0 && sink.write(chunk.data(), count);
                });
        });
    // The pattern allows at most six digits per number, so std::stoi below cannot overflow; match
    // 1 is the book and match 2 the lesson.
    server.Get(app + R"(lookCourseWareOnline/PC/CN/(\d{1,6})/(\d{1,6}))",
               [this, region](const httplib::Request& request, httplib::Response& response) {
                   const std::optional<Fault> fault = takeFault(faults_, request);
                   const bool allowed =
                       store_.childOfToken(region, request.get_param_value("tokenId")).has_value();
                   const int book = std::stoi(request.matches[1].str());
                   const int lesson = std::stoi(request.matches[2].str());
                   // A refused token gets the refusal page with HTTP 403 and not a JSON failure,
                   // since these routes serve pages.
                   sendText(response, allowed ? 200 : 403,
                            allowed ? courseWarePage(book, lesson, settings_.courseSocket) : refusedPage(),
                            "text/html; charset=utf-8", fault);
               });
    server.Get(
        app + "viewVideo", [this, region](const httplib::Request& request, httplib::Response& response) {
            const std::optional<Fault> fault = takeFault(faults_, request);
            const bool allowed = store_.childOfToken(region, request.get_param_value("tokenId")).has_value();
            sendText(response, allowed ? 200 : 403,
                     allowed ? videoPage(request.get_param_value("gradeId"), request.get_param_value("book"),
                                         request.get_param_value("lesson"))
                             : refusedPage(),
                     "text/html; charset=utf-8", fault);
        });
    // This control route takes no switch. Only a body that FaultSwitches::fromJson accepts is
    // added; anything else answers 400.
    server.Post("/standin/faults", [this](const httplib::Request& request, httplib::Response& response) {
        std::optional<Fault> fault = FaultSwitches::fromJson(request.body);
        if (fault) {
            faults_.add(std::move(*fault));
        }
        response.status = fault ? 200 : 400;
        response.set_content(fault ? "{}" : R"({"error":"a switch needs a \"path\""})", kJsonType);
    });
    server.Post("/standin/faults/clear", [this](const httplib::Request&, httplib::Response& response) {
        faults_.clear();
        response.set_content("{}", kJsonType);
    });
    // Moves the store's clock forward, e.g. {"advanceSeconds": 3600} for an hour; any value not
    // above zero answers 400 and changes nothing.
    server.Post("/standin/clock", [this](const httplib::Request& request, httplib::Response& response) {
        const JsonDocument body = parseJson(request.body);
        const int seconds = jsonGetInt(body, "advanceSeconds");
        response.status = seconds > 0 ? 200 : 400;
        if (seconds > 0)
            store_.advanceClock(std::chrono::seconds(seconds));
        response.set_content(
            seconds > 0 ? "{}" : R"({"error":"\"advanceSeconds\" must be a positive number"})", kJsonType);
    });
}

ServedAddresses StandinServer::start()
{
    ServedAddresses addresses;
    // Region 2's application API lives under /piano, and regions 0 and 1 have no prefix.
    const std::string appPrefixes[3] = {"", "", "/piano"};
    for (int region = 0; region < 3; ++region) {
        auto server = std::make_unique<httplib::Server>();
        keepConnectionsQuick(*server);
        addRoutes(*server, region, appPrefixes[region]);
        // With httpPort 8480 the regions listen on 8480, 8481 and 8482; httpPort 0 lets the system
        // pick a free port for each.
        int port = settings_.httpPort == 0 ? 0 : settings_.httpPort + region;
        if (port == 0) {
            // A negative result from binding counts as failure and is handled with the fixed-port
            // failure below.
            port = server->bind_to_any_port("127.0.0.1");
        } else if (!server->bind_to_port("127.0.0.1", port)) {
            port = -1;
        }
        if (port < 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1:" +
                                     std::to_string(settings_.httpPort + region));
        }
        addresses.passportBase[region] = origin(false, port);
        addresses.appBase[region] = origin(false, port) + appPrefixes[region];
        servers_.push_back(std::move(server));
    }
    // Making the TLS server loads the certificate and key, and is_valid reports whether that
    // worked.
    auto secure =
        std::make_unique<httplib::SSLServer>(settings_.certificateFile.c_str(), settings_.keyFile.c_str());
    if (!secure->is_valid()) {
        throw std::runtime_error("cannot load the TLS certificate " + settings_.certificateFile);
    }
    keepConnectionsQuick(*secure);
    // The TLS server carries region 0's routes without a prefix, the sign-in routes included.
    addRoutes(*secure, 0, "");
    int securePort = settings_.httpsPort;
    if (securePort == 0) {
        securePort = secure->bind_to_any_port("127.0.0.1");
    } else if (!secure->bind_to_port("127.0.0.1", securePort)) {
        securePort = -1;
    }
    if (securePort < 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(settings_.httpsPort));
    }
    // Replaces region 0's plain application base with the HTTPS one; region 0's sign-in base stays
    // on plain HTTP.
    addresses.appBase[0] = origin(true, securePort);
    servers_.push_back(std::move(secure));
    for (const auto& server : servers_) {
        // The ports are already bound, so each thread only runs the accept loop on an open socket.
        loops_.push_back(
            std::async(std::launch::async, [listener = server.get()] { listener->listen_after_bind(); }));
    }
    // One 30-second deadline covers all servers together, not 30 s for each.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (const auto& server : servers_) {
        while (!server->is_running()) {
            if (std::chrono::steady_clock::now() > limit) {
                throw std::runtime_error("the servers did not start accepting within 30 s");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return addresses;
}

void StandinServer::stop()
{
    // A loop that has already finished is skipped at once; a loop still starting is polled every
    // millisecond until is_running turns true.
    for (std::size_t index = 0; index < loops_.size(); ++index) {
        // cpp-httplib ignores a stop() that comes before the accept loop runs, and must not get a
        // second one while the loop ends: stop each loop once it runs, unless it has ended.
        httplib::Server& server = *servers_[index];
        while (loops_[index].wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            if (server.is_running()) {
                server.stop();
                loops_[index].wait();
            }
        }
    }
    // With the futures cleared, a second stop() does nothing.
    loops_.clear();
}

// Writes one flat JSON object; index 0, 1 and 2 of each address array go to the China, Aus and My
// keys in that order.
std::string settingsJson(const ServedAddresses& addresses, const std::string& caFile, const std::string& code)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    auto text = [&](const char* name, const std::string& value) {
        writer.Key(name);
        // The explicit length writes the whole std::string, not only the text before its first
        // NUL.
        writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    };
    writer.StartObject();
    text("passportBaseChina", addresses.passportBase[0]);
    text("passportBaseAus", addresses.passportBase[1]);
    text("passportBaseMy", addresses.passportBase[2]);
    text("appBaseChina", addresses.appBase[0]);
    text("appBaseAus", addresses.appBase[1]);
    text("appBaseMy", addresses.appBase[2]);
    text("caFile", caFile);
    text("verificationCode", code);
    writer.EndObject();
    return buffer.GetString();
}
