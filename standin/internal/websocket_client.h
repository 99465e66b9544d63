// The smallest WebSocket client that does what a course page's end button does: open the
// connection with an Origin, send one text message, close. Blocking, IPv4 only.
#pragma once

#include <string>

// Empty on success, else what went wrong.
std::string sendWebSocketText(const std::string& host, int port, const std::string& origin,
                              const std::string& message);
