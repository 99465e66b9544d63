// Feeds arbitrary bytes to the .kova reader: it must load or fail cleanly, never read past its
// data, overflow or hang. A loaded file is walked the way the staff drawing walks it.
#include "music/kova_reader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

void walk(const StaffKV::Cell& cell)
{
    (void)cell.getDurationParts();
    (void)cell.countKindAt(21, cell.getStartTick());
    for (const auto& child : cell.getChildren()) {
        (void)cell.lessThan(cell, *child);
        walk(*child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const KovaLoadResult result = Kova::read(in);
    if (!result.kova)
        return 0;
    for (const Kova::RootList list : {Kova::RootList::Other, Kova::RootList::Treble, Kova::RootList::Bass}) {
        for (const auto& root : result.kova->getRoots(list))
            walk(*root);
    }
    return 0;
}
