/*
 * Reads a whole file into a byte vector, finds the settings block in it by comparing bytes, and
 * writes the vector back. The search gives an offset into that same vector, so a block changed in
 * place there is saved along with everything around it.
 */
#include "setup/executable_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "setup/setup_files.h"
#include "setup/setup_session.h"

namespace jex::setup {

namespace {

constexpr size_t kReadPiece = 65536;

LoadResult read_whole_file(int fd, size_t expected_size, std::vector<uint8_t>& image) {
    try {
        image.clear();
        // The expected size only spares reallocations; the loop runs until read returns 0, so a
        // file whose size has changed since fstat is still read to its end.
        image.reserve(expected_size);
        for (;;) {
            const size_t old_size = image.size();
            image.resize(old_size + kReadPiece);
            const ssize_t n = ::read(fd, image.data() + old_size, kReadPiece);
            if (n < 0 && errno == EINTR) {
                image.resize(old_size);
                continue;
            }
            // Cuts the piece back to the bytes that arrived, so the next read continues right
            // behind them.
            image.resize(old_size + size_t(n > 0 ? n : 0));
            if (n < 0) return LoadResult::read_error;
            if (n == 0) return LoadResult::loaded;
        }
    } catch (const std::bad_alloc&) {
        return LoadResult::memory_error;
    } catch (const std::length_error&) {
        return LoadResult::memory_error;
    }
}

} // namespace

LoadResult load_executable(const std::string& name, std::vector<uint8_t>& image) {
    // A file that is there but cannot be read, or is not a regular file, is a read error.
    bool missing = false;
    const int fd = open_regular_file(name, missing);
    if (fd < 0) return missing ? LoadResult::not_found : LoadResult::read_error;
    struct stat status {};
    LoadResult result = LoadResult::read_error;
    if (::fstat(fd, &status) == 0) result = read_whole_file(fd, size_t(status.st_size), image);
    ::close(fd);
    if (result == LoadResult::loaded && image.size() < sizeof(ConfigBlock))
        result = LoadResult::read_error;
    return result;
}

std::optional<size_t> find_settings_block(const std::vector<uint8_t>& image) {
    static constexpr ConfigBlock pattern = default_block();
    if (image.size() < sizeof(ConfigBlock)) return std::nullopt;
    // Only the first kSignatureLength bytes are compared, so changed settings behind them do not
    // hide the block. The bound leaves room for a whole block at each position tried.
    for (size_t at = 0; at + sizeof(ConfigBlock) <= image.size(); ++at)
        if (std::memcmp(image.data() + at, &pattern, kSignatureLength) == 0) return at;
    return std::nullopt;
}

bool write_executable(const std::string& name, const std::vector<uint8_t>& image) {
    return write_file_safely(name, image.data(), image.size());
}

} // namespace jex::setup
