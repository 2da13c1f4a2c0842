/*
 * Cuts the last path element at its first non-leading dot: a.tar.gz gives a.BAK, .rc gives
 * .rc.BAK.
 */
#include "editor/files/backup_name.h"

namespace jex {

std::string backup_name(const std::string& name) {
    const size_t slash = name.rfind('/');
    const size_t element = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.find('.', element + 1);
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".BAK";
}

} // namespace jex
