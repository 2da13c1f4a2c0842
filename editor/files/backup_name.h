// The name of a file's backup.
#pragma once

#include <string>

namespace jex {

// dir/name.ext gives dir/name.BAK: the extension of the last path element, from its first "."
// that is not its first character, is replaced; a name without one gets ".BAK" appended.
std::string backup_name(const std::string& name);

} // namespace jex
