// The answers of KV_Filehost: four fixed routes and the files below the "web" folder of the
// current directory. Every handler writes its status line and headers itself; the only
// headers are Content-Length and, for part of a file, Content-Range.
#pragma once

#include <cstddef>
#include <utility>  // before Asio: its awaitable.hpp uses std::exchange unincluded

#include <boost/asio/awaitable.hpp>

#include "filehost/file_server.h"
#include "filehost/web_path.h"

inline constexpr std::size_t kFileChunkSize = 131072;  // bytes read and sent at a time
inline constexpr int kMaxJsonDepth = 64;               // deeper bodies are refused unparsed

boost::asio::awaitable<void> handleStringPost(Response& response, const Request& request);
boost::asio::awaitable<void> handleJsonPost(Response& response, const Request& request);
boost::asio::awaitable<void> handleInfoGet(Response& response, const Request& request);
boost::asio::awaitable<void> handleMatchGet(Response& response, const Request& request);
boost::asio::awaitable<void> handleFileGet(Response& response, const Request& request, WebFolder& web);

// Registers the handlers above in the order their patterns are tried.
void addFilehostRoutes(FileServer& server);
