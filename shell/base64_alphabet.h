// The base64 alphabet of RFC 4648, used to encode the WebSocket accept key.
#pragma once

#include <string>

inline const std::string kBase64Chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
