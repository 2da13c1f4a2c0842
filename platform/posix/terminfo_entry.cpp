/*
 * Locates a terminal's compiled terminfo file and answers capability queries straight from its
 * bytes. The search builds a list of directories, tries each in turn, and hands what it reads to
 * the parser, which checks the section sizes once and records where each section starts. Accessors
 * then decode values on demand from the kept bytes, so they rely on those recorded offsets and
 * counts. Returned string views point into the entry's own buffer and must not outlive it.
 */
#include "platform/posix/terminfo_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace jex {

namespace {

// Octal, as the little-endian short at offset 0: bytes 1A 01 give 0x011A, which is 0432.
constexpr int kLegacyMagic = 0432;
constexpr int kWideNumbersMagic = 01036;
constexpr size_t kHeaderSize = 12;
constexpr size_t kExtendedHeaderSize = 10;
// No entry is larger: what lies beyond is not read.
constexpr size_t kMaxEntrySize = 32768;
constexpr const char* kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo",
                                              "/usr/share/terminfo"};
constexpr const char* kDefaultDirectory = "/usr/share/terminfo";

// The little-endian signed 16-bit integer at `at`; the caller has checked that it is there.
int read_short(const std::vector<uint8_t>& bytes, size_t at) {
    // The cast to int16_t restores the sign: FF FF becomes -1 and FE FF becomes -2, the negative
    // values that callers treat as absent or cancelled.
    return int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8));
}

int read_long(const std::vector<uint8_t>& bytes, size_t at) {
    // Each byte is widened to unsigned first, because shifting a promoted int left by 24 could run
    // into its sign bit.
    return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                   uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24);
}

// Rounds up to the next even offset, where the sections of integers begin: 65 becomes 66, 66
// stays.
size_t even(size_t at) {
    return at + (at & 1);
}

// The whole file, or nothing when it cannot be read or is no regular file.
std::optional<std::vector<uint8_t>> read_entry_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::vector<uint8_t>> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::vector<uint8_t> bytes(std::min<size_t>(size_t(st.st_size), kMaxEntrySize));
        size_t got = 0;
        // A read may deliver less than asked, so it repeats until the buffer is full. End of file
        // or an error ends the loop with what has arrived; the parser rejects a main part cut
        // short.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
        result = std::move(bytes);
    }
    ::close(fd);
    return result;
}

// The entry in one directory of the database: under the name's first letter, or under that
// letter's code in hexadecimal (as on file systems that ignore case).
std::optional<TerminfoEntry> entry_in(const std::string& directory, const std::string& name) {
    static const char kHex[] = "0123456789abcdef";
    // Unsigned, so that a byte of 0x80 or more cannot give a negative index into kHex. For "xterm"
    // the two subdirectories are "x" and "78".
    const auto first = uint8_t(name[0]);
    const std::string letter(1, name[0]);
    const std::string hex{kHex[first >> 4], kHex[first & 15]};
    for (const std::string& sub : {letter, hex}) {
        if (auto bytes = read_entry_file(directory + "/" + sub + "/" + name)) {
            // A file that is malformed does not end the search: the other subdirectory, then the
            // later directories, still get their turn.
            if (auto entry = TerminfoEntry::parse(std::move(*bytes))) return entry;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<TerminfoEntry> TerminfoEntry::parse(std::vector<uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) return std::nullopt;
    const int magic = read_short(bytes, 0);
    if (magic != kLegacyMagic && magic != kWideNumbersMagic) return std::nullopt;
    const int name_size = read_short(bytes, 2), flag_count = read_short(bytes, 4);
    const int number_count = read_short(bytes, 6), string_count = read_short(bytes, 8);
    const int table_size = read_short(bytes, 10);
    // A negative count would turn into a huge size_t below. With each count at most 32767, the
    // sums of offsets cannot overflow.
    if (name_size < 0 || flag_count < 0 || number_count < 0 || string_count < 0 || table_size < 0)
        return std::nullopt;
    TerminfoEntry e;
    e.wide_numbers_ = magic == kWideNumbersMagic;
    e.flags_ = kHeaderSize + size_t(name_size);
    e.flag_count_ = size_t(flag_count);
    // With 20 bytes of names and 5 flags, the flags start at 32 and end at 37, so the numbers
    // start at 38. Three numbers then put the string offsets at 44, or at 50 with wide numbers.
    e.numbers_ = even(e.flags_ + e.flag_count_);
    e.number_count_ = size_t(number_count);
    e.offsets_ = e.numbers_ + e.number_count_ * (e.wide_numbers_ ? 4 : 2);
    e.string_count_ = size_t(string_count);
    e.table_ = e.offsets_ + 2 * e.string_count_;
    e.table_size_ = size_t(table_size);
    const size_t end = e.table_ + e.table_size_;
    // The sections follow one another, so this one check on the last end covers them all, and the
    // accessors need only check their index.
    if (end > bytes.size()) return std::nullopt;
    // Must come before parse_extended, which reads from bytes_.
    e.bytes_ = std::move(bytes);
    e.parse_extended(even(end));
    return e;
}

// The extended part, when the file goes on after the string table. A part that does not fit is
// ignored.
void TerminfoEntry::parse_extended(size_t at) {
    if (at + kExtendedHeaderSize > bytes_.size()) return;
    const int flags = read_short(bytes_, at), numbers = read_short(bytes_, at + 2);
    const int strings = read_short(bytes_, at + 4), table_size = read_short(bytes_, at + 8);
    // Returning early leaves has_extended_ false, and extended_string looks at nothing else until
    // that is true.
    if (flags < 0 || numbers < 0 || strings < 0 || table_size < 0) return;
    ext_flag_count_ = size_t(flags);
    ext_number_count_ = size_t(numbers);
    ext_string_count_ = size_t(strings);
    const size_t ext_numbers = even(at + kExtendedHeaderSize + ext_flag_count_);
    ext_offsets_ = ext_numbers + ext_number_count_ * (wide_numbers_ ? 4 : 2);
    ext_names_ = ext_offsets_ + 2 * ext_string_count_;
    const size_t name_count = ext_flag_count_ + ext_number_count_ + ext_string_count_;
    ext_table_ = ext_names_ + 2 * name_count;
    ext_table_size_ = size_t(table_size);
    if (ext_table_ + ext_table_size_ > bytes_.size()) return;
    // The names follow the strings that are there, each with its NUL.
    ext_names_base_ = 0;
    // With strings "ab" and "c" the sum is 3 + 2 = 5, so name offsets count from byte 5 of the
    // table. Negative offsets mark strings that take no space there.
    for (size_t i = 0; i < ext_string_count_; ++i) {
        const int offset = read_short(bytes_, ext_offsets_ + 2 * i);
        if (offset < 0) continue;
        const std::string_view s = string_at(ext_table_, ext_table_size_, size_t(offset));
        ext_names_base_ += s.size() + 1;
    }
    // Also keeps the subtraction for the size of the names in extended_string from wrapping
    // around.
    has_extended_ = ext_names_base_ <= ext_table_size_;
}

bool TerminfoEntry::flag(int index) const {
    if (index < 0 || size_t(index) >= flag_count_) return false;
    // Read as signed, so 1 is true, while 0, FF (-1) and FE (-2) are all false.
    return int8_t(bytes_[flags_ + size_t(index)]) > 0;
}

int TerminfoEntry::number(int index) const {
    if (index < 0 || size_t(index) >= number_count_) return -1;
    const int n = wide_numbers_ ? read_long(bytes_, numbers_ + 4 * size_t(index))
                                : read_short(bytes_, numbers_ + 2 * size_t(index));
    return n < 0 ? -1 : n;
}

// The NUL-terminated string at `offset` of a string table; empty when it does not end inside
// the table.
std::string_view TerminfoEntry::string_at(size_t table, size_t table_size, size_t offset) const {
    // Guards the unsigned subtraction below as well as the start of the string.
    if (offset >= table_size) return {};
    const auto* start = reinterpret_cast<const char*>(bytes_.data() + table + offset);
    const void* nul = std::memchr(start, '\0', table_size - offset);
    if (nul == nullptr) return {};
    return std::string_view(start, size_t(static_cast<const char*>(nul) - start));
}

std::string_view TerminfoEntry::string(int index) const {
    if (index < 0 || size_t(index) >= string_count_) return {};
    const int offset = read_short(bytes_, offsets_ + 2 * size_t(index));
    if (offset < 0) return {};
    return string_at(table_, table_size_, size_t(offset));
}

std::string_view TerminfoEntry::extended_string(std::string_view name) const {
    if (!has_extended_) return {};
    const size_t names_table = ext_table_ + ext_names_base_;
    const size_t names_size = ext_table_size_ - ext_names_base_;
    // Names of booleans and numbers come first: with 2 booleans and 1 number, the name of string 0
    // is entry 3.
    const size_t first_string = ext_flag_count_ + ext_number_count_;
    for (size_t i = 0; i < ext_string_count_; ++i) {
        const int name_offset = read_short(bytes_, ext_names_ + 2 * (first_string + i));
        if (name_offset < 0 || string_at(names_table, names_size, size_t(name_offset)) != name)
            continue;
        const int offset = read_short(bytes_, ext_offsets_ + 2 * i);
        // The first matching name decides; a cancelled string ends the lookup.
        if (offset < 0) return {};
        return string_at(ext_table_, ext_table_size_, size_t(offset));
    }
    return {};
}

std::optional<TerminfoEntry> find_terminfo_entry(const TerminfoSearch& search) {
    const std::string& name = search.term;
    // The name becomes the last component of a path, so it must not be able to lead to another
    // directory.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> directories;
    if (!search.terminfo.empty()) directories.push_back(search.terminfo);
    if (!search.home.empty()) directories.push_back(search.home + "/.terminfo");
    if (!search.terminfo_dirs.empty()) {
        size_t from = 0;
        while (true) {
            const size_t colon = search.terminfo_dirs.find(':', from);
            // At the last part colon is npos, and substr cuts the oversized count at the end of
            // the text. "/a::/b" gives /a, the default directory and /b.
            std::string dir = search.terminfo_dirs.substr(from, colon - from);
            directories.push_back(dir.empty() ? std::string(kDefaultDirectory) : dir);
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
    }
    for (const char* dir : kSystemDirectories) directories.emplace_back(dir);
    for (const std::string& dir : directories) {
        if (auto entry = entry_in(dir, name)) return entry;
    }
    return std::nullopt;
}

} // namespace jex
