// MPEG audio through libmpg123, reading the bytes the caller holds in memory. Output is fixed to
// signed 16 bits at the file's own rate and channels.
#include "platform/stage/internal/pcm_buffer.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace stage {
namespace {

// unique_ptr calls this only for a non-null handle, so each early return in decodeMp3 frees the
// decoder.
struct HandleDeleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

bool allowOnlySigned16(mpg123_handle* handle)
{
    // Clears every output format the handle would accept, then re-enables signed 16 bits, mono and
    // stereo, at each rate libmpg123 supports. The file keeps its own rate and channels, but its
    // samples always come out as signed 16 bits.
    if (mpg123_format_none(handle) != MPG123_OK)
        return false;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t index = 0; index < rateCount; ++index)
        if (mpg123_format(handle, rates[index], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
            MPG123_OK)
            return false;
    return true;
}

// The bytes in memory, read through libmpg123's replaceable reader so that it sees a seekable
// stream with an end: it then finds the file's length and trims the encoder's padding.
struct MemoryStream {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

// Copies at most what is left after offset. At the end it returns 0, which libmpg123 takes as the
// end of the stream.
ssize_t readMemory(void* handle, void* buffer, size_t count)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    size_t available = std::min(count, stream->bytes.size() - stream->offset);
    if (available > 0)
        std::memcpy(buffer, stream->bytes.data() + stream->offset, available);
    stream->offset += available;
    return static_cast<ssize_t>(available);
}

off_t seekMemory(void* handle, off_t offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    // whence picks the base: 0 for SEEK_SET, the current offset for SEEK_CUR, and the end for any
    // other value. With 1000 bytes, SEEK_END and -10 land at 990; a target before 0 or past the
    // end returns -1 and leaves offset unchanged.
    off_t base = whence == SEEK_SET ? 0
        : whence == SEEK_CUR        ? static_cast<off_t>(stream->offset)
                                    : static_cast<off_t>(stream->bytes.size());
    off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(stream->bytes.size()))
        return -1;
    stream->offset = static_cast<size_t>(target);
    return target;
}

}  // namespace

PcmLoad decodeMp3(std::span<const uint8_t> bytes)
{
    int error = MPG123_OK;
    Mpg123Handle handle(mpg123_new(nullptr, &error));
    if (!handle)
        return PcmLoad::failure(std::string("mpg123: ") + mpg123_plain_strerror(error));
    // MPG123_QUIET stops libmpg123 from printing its own messages; errors reach the caller through
    // PcmLoad instead.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (!allowOnlySigned16(handle.get()))
        return PcmLoad::failure("mpg123: cannot choose the output format");
    MemoryStream stream{bytes};
    // The reader is replaced before open, so open already reads through readMemory and seekMemory
    // with &stream as their handle.
    if (mpg123_replace_reader_handle(handle.get(), readMemory, seekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle.get(), &stream) != MPG123_OK)
        return PcmLoad::failure(std::string("mp3: ") + mpg123_strerror(handle.get()));

    PcmBuffer pcm;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // The first getformat reads up to the first frame; a failure here means no audio was found in
    // the bytes.
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK)
        return PcmLoad::failure("no MPEG audio frames found");
    pcm.sampleRate = static_cast<int>(rate);
    pcm.channels = channels;
    // The length is known from the stream's header or a scan; it spares the regrowing copies.
    if (off_t frames = mpg123_length(handle.get()); frames > 0)
        pcm.samples.reserve(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    // 64 KiB of output bytes per read, which is 32768 samples.
    std::vector<unsigned char> chunk(64 * 1024);
    for (;;) {
        size_t produced = 0;
        int result = mpg123_read(handle.get(), chunk.data(), chunk.size(), &produced);
        if (result == MPG123_NEW_FORMAT) {
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            // A format change in the middle of the stream is refused, because pcm holds one rate
            // and one channel count for all its samples.
            if (rate != pcm.sampleRate || channels != pcm.channels)
                return PcmLoad::failure("mp3 changes its format in the middle");
        }
        const auto* samples = reinterpret_cast<const int16_t*>(chunk.data());
        // Samples are appended before the result is checked, because the last read can return data
        // together with MPG123_DONE.
        pcm.samples.insert(pcm.samples.end(), samples, samples + produced / sizeof(int16_t));
        if (result == MPG123_DONE)
            break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            return PcmLoad::failure(std::string("mp3: ") + mpg123_strerror(handle.get()));
    }
    if (pcm.channels == 0 || pcm.samples.empty())
        return PcmLoad::failure("no MPEG audio frames found");
    // Drops a trailing partial frame, so 1001 stereo samples become 1000 and samples stays a whole
    // number of frames.
    pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % pcm.channels);
    return PcmLoad{std::move(pcm), {}};
}

}  // namespace stage
