// CurlDown over HTTPS: the certificate and host-name checks stay on, and the deployment's
// CA file is what lets a local server's certificate through.
#include "shell/curl_down.h"

#include "platform/os/log.h"
#include "tests/support/http_server/running_http_server.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <optional>

namespace {

// Serves the two download routes over HTTPS, using the key pair that makeCertificate writes into
// the folder.
class TlsPackageServer {
public:
    explicit TlsPackageServer(const TempFolder& folder)
        : mServer((folder.path() + "cert.pem").c_str(), (folder.path() + "key.pem").c_str())
    {
        // The length route answers "5", which is the byte count of the "hello" body that the
        // download route serves.
        mServer.Post("/song/downloadSourcesLength", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("5", "text/plain");
        });
        mServer.Post("/song/downloadSources", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "application/zip");
        });
        // Started only after both routes are registered. mRunning is declared after mServer, so it
        // is destroyed first and the server outlives it.
        mRunning.emplace(mServer);
    }
    std::string url() const { return mRunning->origin("https") + "/song/downloadSources"; }

private:
    httplib::SSLServer mServer;
    std::optional<RunningHttpServer> mRunning;
};

bool makeCertificate(const TempFolder& folder)
{
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        folder.path() + "key.pem -out " + folder.path() + "cert.pem >/dev/null 2>&1";
    // Success is judged only by the shell's exit status; openssl's own output is thrown away.
    return std::system(command.c_str()) == 0;
}

}  // namespace

TEST(CurlDownTls, TrustsALocalServerOnlyThroughTheConfiguredAuthority)
{
    // Silences logging for the test; the earlier sink is put back at the end.
    const os::LogSink previous = os::setLogSink([](std::string_view) {});
    const TempFolder folder;
    ASSERT_TRUE(makeCertificate(folder)) << "openssl is needed to make the test certificate";
    const TlsPackageServer server(folder);

    CurlDown untrusted;
    ::unsetenv("KV_CA_FILE");
    // With no CA file set, the self-signed certificate fails verification, so the download fails
    // and a.zip reads as empty.
    EXPECT_FALSE(untrusted.download(folder.path() + "a.zip", server.url(), "{}"));
    EXPECT_EQ(folder.read("a.zip"), "");

    ::setenv("KV_CA_FILE", (folder.path() + "cert.pem").c_str(), 1);
    // Built after the variable points at the server's own certificate, which then serves as the
    // authority.
    CurlDown trusted;
    EXPECT_TRUE(trusted.download(folder.path() + "b.zip", server.url(), "{}"));
    ::unsetenv("KV_CA_FILE");
    // The variable was cleared right after the download so it does not reach later tests, and the
    // body arrives unchanged.
    EXPECT_EQ(folder.read("b.zip"), "hello");
    os::setLogSink(previous);
}
