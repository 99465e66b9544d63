// The engine's names for base64 of RFC 4648, as pictures that servers send as text are decoded.
#pragma once

#include "platform/os/base64.h"

namespace stage {

using os::base64Decode;
using os::base64Encode;

}  // namespace stage
