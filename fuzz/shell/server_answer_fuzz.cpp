// Server answers and course-page messages are outside input: parsing them, reading members
// and converting their texts must neither crash nor lose the conversions' round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/os/text_encoding.h"
#include "shell/child_list.h"
#include "shell/json_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const JsonDocument answer = parseJson(text);
    jsonGetInt(answer, "code");
    jsonGetString(answer, "state");
    jsonGetDouble(answer, "odds");
    const JsonDocument returnData = jsonGetObject(answer, "returnData");
    jsonGetArrayItems(returnData, "data");
    parseChildList(text);

    // Decoding replaces what is ill-formed, so the decoded text survives a round trip.
    const std::wstring wide = os::utf8ToWide(text);
    if (os::utf8ToWide(os::wideToUtf8(wide)) != wide) {
        std::abort();
    }
    os::cp936ToUtf8(os::utf8ToCp936(text));
    return 0;
}
