// The base64 alphabet of RFC 4648, used to encode the WebSocket accept key.
#pragma once

#include "platform/os/base64.h"

#include <string>

inline const std::string kBase64Chars{os::kBase64Alphabet};
