/*
 * Runs KV_Standin.exe as a child tied to the test and talks to it over HTTP(S) with libcurl. The
 * constructor builds a content folder of generated song files, packs them and makes TLS files. It
 * then starts the server with port 0 and waits for it to write a ports file. That file's JSON
 * becomes settings_, from which every base URL and the CA file are read. login and childToken
 * chain passport calls, while setFault and advanceClock reach the server's own control paths.
 * gameStandin() keeps one server for the whole process and points the game's environment variables
 * at it once.
 */
#include "tests/support/standin_process/standin_process.h"

#include "platform/os/whole_file.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "shell/md5.h"
#include "standin/song_library.h"
#include "standin/tls_certificate.h"
#include "tests/support/child_process/tied_child.h"
#include "tests/support/polling/wait_for_exit.h"

namespace {

std::string makeTempFolder(const char* prefix)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place, so the returned string names the folder it made.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be read comes back empty instead of failing.
    return os::readWholeFile(path).value_or(std::string());
}

size_t collect(char* data, size_t size, size_t count, void* target)
{
    // libcurl may call this several times for one reply; each chunk is appended, and the full size
    // is returned because any other count makes libcurl abort the transfer.
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* target)
{
    const std::string line(data, size * count);
    const std::string name = "content-range:";
    // libcurl passes one header line at a time; the name is compared without regard to case, and a
    // line no longer than the name is skipped.
    if (line.size() > name.size()) {
        std::string lower = line.substr(0, name.size());
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == name) {
            // For example, "Content-Range: bytes 0-99/400\r\n" is stored as "bytes 0-99/400".
            std::string value = line.substr(name.size());
            while (!value.empty() && (value.front() == ' '))
                value.erase(0, 1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
                value.pop_back();
            *static_cast<std::string*>(target) = value;
        }
    }
    return size * count;
}

}  // namespace

StandinProcess::StandinProcess(const std::string& dataFolder, std::vector<std::string> extraArguments)
    : dataFolder_(dataFolder)
{
    // With no folder given, a temporary one is made and marked as owned, so the destructor removes
    // it.
    if (dataFolder_.empty()) {
        dataFolder_ = makeTempFolder("standin-data-");
        ownsData_ = true;
    }
    // Content: the demo library with small stand-in files for every score, packed and with a
    // certificate as the build makes them for the demo songs.
    contentFolder_ = dataFolder_ + "-content";
    std::filesystem::create_directories(contentFolder_ + "/songs");
    std::filesystem::copy_file(KV_STANDIN_LIBRARY, contentFolder_ + "/library.json",
                               std::filesystem::copy_options::overwrite_existing);
    // The fixed seed makes each file's 40000 bytes the same on every run, and because the seed
    // carries on from file to file, no two files are alike.
    unsigned seed = 1;
    for (const char* score : {"march", "morning", "lullaby"}) {
        for (const char* suffix : {".mid", ".kova", ".mp3", "slow.mp3", "t.mp3", "slowt.mp3"}) {
            std::string bytes;
            for (int i = 0; i < 40000; ++i) {
                seed = seed * 1103515245 + 12345;
                bytes.push_back(static_cast<char>((seed >> 16) & 0xff));
            }
            std::ofstream(contentFolder_ + "/songs/" + score + suffix, std::ios::binary) << bytes;
        }
    }
    packSongs(contentFolder_ + "/library.json", contentFolder_ + "/songs", contentFolder_ + "/packages");
    ensureTlsFiles(contentFolder_ + "/tls");
    const std::string portsFile = dataFolder_ + "-ports.json";
    // An old ports file is removed first, because the file's existence is the sign that this
    // server has started.
    std::filesystem::remove(portsFile);
    // Port 0 lets the server choose free HTTP and HTTPS ports, which it reports in the ports file.
    std::vector<std::string> arguments = {"--data",
                                          dataFolder_,
                                          "--content",
                                          contentFolder_,
                                          "--http-port",
                                          "0",
                                          "--https-port",
                                          "0",
                                          "--ports-file",
                                          portsFile,
                                          "--hash-iterations",
                                          "1000",
                                          "--course-socket",
                                          "127.0.0.1:55561"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    pid_ = startTiedChild(KV_STANDIN_EXE, arguments);
    bool endedAtStart = false;
    // Generous: a machine whose cores are all taken starts a program slowly.
    const auto started = waitUntil(
        "KV_Standin.exe to write its ports file",
        [&] {
            // The child is reaped here if it has ended, so a crash at start is told apart from a
            // slow start.
            endedAtStart = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
            return endedAtStart || std::filesystem::exists(portsFile);
        },
        std::chrono::seconds(90));
    if (endedAtStart) {
        // The pid is already reaped, so it is dropped; stop() then sends no signal to it.
        pid_ = -1;
        throw std::runtime_error("KV_Standin.exe ended at start");
    }
    if (!started) {
        // The test fails; the server, left as it is, ends with the test process.
        throw std::runtime_error(started.message());
    }
    // The ports file is read once it exists, and its JSON becomes settings_.
    settings_ = parseJson(readFile(portsFile));
}

StandinProcess::~StandinProcess()
{
    // stop() runs first so the server has ended before its folders are removed; removal errors are
    // ignored.
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(contentFolder_, ignored);
    std::filesystem::remove(dataFolder_ + "-ports.json", ignored);
    if (ownsData_) {
        std::filesystem::remove_all(dataFolder_, ignored);
    }
}

void StandinProcess::stop()
{
    // pid_ is -1 after a stop or after a crash at start, so stop() may be called more than once.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    EXPECT_TRUE(waitForExit(pid_, "KV_Standin.exe to end after SIGTERM"));
    pid_ = -1;
}

std::string StandinProcess::passportBase(int region) const
{
    // region picks a key by index: 0 China, 1 Aus, 2 My; only these three values have a key.
    static const char* kKeys[] = {"passportBaseChina", "passportBaseAus", "passportBaseMy"};
    return setting(kKeys[region]);
}

std::string StandinProcess::appBase(int region) const
{
    static const char* kKeys[] = {"appBaseChina", "appBaseAus", "appBaseMy"};
    return setting(kKeys[region]);
}

HttpReply StandinProcess::post(const std::string& url, const std::string& body,
                               const std::vector<std::string>& headers) const
{
    CURL* curl = curl_easy_init();
    HttpReply reply;
    // Every POST is sent as JSON; any extra headers follow the Content-Type line.
    curl_slist* lines = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    for (const std::string& header : headers)
        lines = curl_slist_append(lines, header.c_str());
    // The server's own CA file is given so that the HTTPS URLs from the ports file verify against
    // it.
    const std::string caFile = setting("caFile");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    // Because the size is given, libcurl sends the body as it is instead of measuring it as a C
    // string.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    // Only the Content-Range header is kept; all other headers are read and dropped.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.contentRange);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // Failures are not thrown: the curl code comes back in the reply, and libcurl reports status 0
    // when no answer arrived.
    reply.curlCode = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(lines);
    curl_easy_cleanup(curl);
    return reply;
}

HttpReply StandinProcess::get(const std::string& url) const
{
    // Like post, but a plain GET with no extra headers, and Content-Range is not collected.
    CURL* curl = curl_easy_init();
    HttpReply reply;
    const std::string caFile = setting("caFile");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    reply.curlCode = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

JsonDocument StandinProcess::login(int region, const std::string& userName, const std::string& password) const
{
    JsonBody body;
    body.addString("userName", userName);
    // The password goes over the wire as md5Wire's hex digest, not as typed.
    body.addString("password", md5Wire(password));
    body.addString("platformType", "PC.DIZOZ.");
    body.addString("role", "2");
    return parseBody(post(passportBase(region) + "/kovaro-passport/user/login", body.toString()));
}

std::string StandinProcess::childToken(int region, const std::string& userName, std::string* childId) const
{
    // Signs in with the fixed demo password, then lists the account's children using the user id
    // and token from that answer.
    const JsonDocument signedIn = login(region, userName, "demo1234");
    const std::string token = jsonGetString(signedIn, "tokenId");
    JsonBody list;
    list.addString("id", jsonGetString(jsonGetObject(jsonGetObject(signedIn, "returnData"), "data"), "_id"));
    list.addString("tokenId", token);
    list.addString("platformType", "PC.DIZOZ.");
    const JsonDocument children =
        parseBody(post(passportBase(region) + "/kovaro-passport/user/listSelectChildren", list.toString()));
    const std::vector<std::string> items = jsonGetArrayItems(jsonGetObject(children, "returnData"), "data");
    // An account with no children gives an empty token and leaves *childId untouched.
    if (items.empty()) {
        return {};
    }
    // Only the first child in the list is chosen; its id is passed back through childId when
    // asked.
    const std::string id = jsonGetString(parseJson(items.front()), "_id");
    if (childId != nullptr)
        *childId = id;
    JsonBody select;
    select.addString("childId", id);
    select.addString("tokenId", token);
    select.addString("deviceToken", "861");
    select.addString("platformType", "PC.DIZOZ.");
    // The token returned comes from the selectChild answer, not the sign-in token.
    return jsonGetString(
        parseBody(post(passportBase(region) + "/kovaro-passport/user/selectChild", select.toString())),
        "tokenId");
}

void StandinProcess::setFault(const std::string& faultJson) const
{
    // Faults and the clock always go through region 0's passport base; the reply to setFault is
    // not checked.
    post(passportBase(0) + "/standin/faults", faultJson);
}

void StandinProcess::advanceClock(int seconds) const
{
    const HttpReply reply =
        post(passportBase(0) + "/standin/clock", "{\"advanceSeconds\":" + std::to_string(seconds) + "}");
    // Only status 200 passes; otherwise the body is shown with the failure.
    EXPECT_EQ(reply.status, 200) << reply.body;
}

void pointGameAt(const StandinProcess& standin)
{
    // Each ports-file key is copied into the environment variable of the same region, so code that
    // reads these variables afterwards reaches this server.
    const std::pair<const char*, const char*> settings[] = {
        {"passportBaseChina", "KV_PASSPORT_BASE_CHINA"},
        {"passportBaseAus", "KV_PASSPORT_BASE_AUS"},
        {"passportBaseMy", "KV_PASSPORT_BASE_MY"},
        {"appBaseChina", "KV_APP_BASE_CHINA"},
        {"appBaseAus", "KV_APP_BASE_AUS"},
        {"appBaseMy", "KV_APP_BASE_MY"},
        {"caFile", "KV_CA_FILE"},
    };
    for (const auto& [key, environmentName] : settings) {
        ::setenv(environmentName, standin.setting(key).c_str(), 1);
    }
}

const StandinProcess& gameStandin()
{
    // One server serves the whole process; it starts on the first call and stops only when static
    // objects are destroyed at exit.
    static const StandinProcess standin;
    // The environment is pointed at the server once, right after it is built.
    static const bool pointed = [] {
        pointGameAt(standin);
        return true;
    }();
    (void)pointed;
    return standin;
}

JsonDocument parseBody(const HttpReply& reply)
{
    return parseJson(reply.body);
}

std::string md5Wire(const std::string& password)
{
    return md5Hex(password);
}

std::string jsonBody(const std::vector<std::pair<std::string, std::string>>& members)
{
    JsonBody body;
    for (const auto& [name, value] : members)
        body.addString(name, value);
    return body.toString();
}

int answerCode(const HttpReply& reply)
{
    // This is the JSON "code" member of the reply body, not the HTTP status.
    return jsonGetInt(parseBody(reply), "code");
}
