// The text conversions of the pages, under the names they call them by. They are the
// platform's own (platform/os/text_encoding.h): UTF-8 <-> wide texts, and the "ANSI" code
// page of file names, which is UTF-8 here, so both "ANSI" directions return their input.
#pragma once

#include "platform/os/text_encoding.h"

using os::ansiToUtf8;
using os::utf8ToAnsi;
using os::utf8ToWide;
using os::wideToUtf8;
