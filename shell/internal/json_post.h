// The one way the shell sends a JSON POST through the engine's shared HTTP client, shared by
// the application requests and the sign-in requests. The body is never logged: every body of
// this system carries a token or a password.
#pragma once

#include <string>

#include "platform/stage/http_request.h"

namespace shell_internal {

// target: the page that waits for the answer; when it has been deleted by the time the
// answer arrives, the answer is dropped. May be null (nobody to outlive).
void sendJsonPost(const std::string& url, const std::string& body, stage::Ref* target,
                  const stage::HttpResponseCallback& callback, const std::string& tag);

}  // namespace shell_internal
