/*
 * Builds a POST request with a JSON content type, the given body and tag, and a callback bound to
 * target. It then sends the request through the shared HTTP client after setting the client's CA
 * file. Only the URL is written to the log.
 */
#include "shell/internal/json_post.h"

#include "platform/stage/http_client.h"
#include "platform/stage/log.h"
#include "shell/deployment_settings.h"

namespace shell_internal {

void sendJsonPost(const std::string& url, const std::string& body, stage::Ref* target,
                  const stage::HttpResponseCallback& callback, const std::string& tag)
{
    const auto request = stage::makeRef<stage::HttpRequest>();
    request->setUrl(url);
    stage::log("%s", url.c_str());
    request->setRequestType(stage::HttpRequest::Type::POST);
    request->setResponseCallback(target, callback);
    request->setHeaders({"Content-Type: application/json; charset=utf-8"});
    // The size is passed explicitly, so a body containing zero bytes is sent whole.
    request->setRequestData(body.data(), body.size());
    request->setTag(tag);
    stage::HttpClient* client = stage::HttpClient::getInstance();
    // A client made after backToLogin starts without it, so it is set on every request.
    client->setSSLVerification(deploymentCaFile());
    client->send(request.get());
}

}  // namespace shell_internal
