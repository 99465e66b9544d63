// Reader of .kova staff files: a song's staff notation, already laid out, as trees of staff
// cells (treble and bass for a two-section file). Sections are parsed in parallel on a small
// pool of threads; a load returns when every cell is in place, or fails whole.
#pragma once

#include "music/staff_cell.h"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class Kova;

struct KovaLoadResult {
    std::unique_ptr<Kova> kova;  // null when the file could not be read whole
    std::string error;           // why, when kova is null
};

class Kova {
    struct Token {
        explicit Token() = default;
    };

public:
    enum class RootList { Other = 0, Treble = 1, Bass = 2 };  // Other: files without two sections
    using Roots = std::vector<std::unique_ptr<StaffKV::Cell>>;

    // Never more threads than this for one load, whatever the section count.
    static constexpr std::size_t kMaxParseThreads = 4;
    // Cells nested deeper than this make a file corrupt (real scores nest about eight deep).
    static constexpr int kMaxCellDepth = 64;

    explicit Kova(Token) { }
    Kova(const Kova&) = delete;
    Kova& operator=(const Kova&) = delete;

    // Loading
    // Null, with the reason in the engine's log, when the file is missing, not a staff file, cut off or
    // corrupt.
    [[nodiscard]] static std::unique_ptr<Kova> load(const std::string& path);
    // The same from a stream positioned at the file's start; the reason is returned.
    [[nodiscard]] static KovaLoadResult read(std::istream& in);

    // Content; fixed once loaded.
    const Roots& getRoots(RootList list) const { return m_roots[static_cast<std::size_t>(list)]; }
    // One true for every end record whose flag byte is 1 and is followed by a byte of its body.
    const std::vector<bool>& getFlags() const { return m_flags; }

private:
    std::vector<bool> m_flags;
    std::array<Roots, 3> m_roots;
};
