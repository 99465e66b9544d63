// Builds and draws the phrases of arbitrary staff files: whatever tree the reader accepts, the
// drawing and the phrase index must never index a table past its end, divide by zero or crash;
// a score they cannot use is refused. Glyphs come from the in-memory test sheet.
#include "music/staff_score.h"

#include "platform/stage/log.h"
#include "platform/stage/ref.h"
#include "tests/support/staff_sheet/staff_test_sheet.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        stage::setLogSink([](const std::string&) {});
        staffsheet::install();
        return true;
    }();
    (void)prepared;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const KovaLoadResult result = Kova::read(in);
    if (!result.kova)
        return 0;
    {
        StaffScore score(*result.kova);
        if (score.buildPhrases()) {
            for (const auto& phrase : score.phrases()) {
                for (const StaffKV::Cell* column : phrase->trebleColumns()) {
                    for (const int pitch : {-1, 0, 60, 127})
                        (void)phrase->xForTick(pitch, column->getStartTick());
                }
            }
        }
    }
    stage::AutoreleasePool::getInstance()->clear();
    return 0;
}
