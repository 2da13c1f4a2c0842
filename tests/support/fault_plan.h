// Faults of the file services, to show that a failed save never harms the old file: a plan of
// which system calls fail, and the calls that carry it out, met by the real save code as the
// system would give them.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/file_calls.h"

namespace jex::test {

struct FaultPlan {
    // Bytes that writes to files may still store: the write that would go past them stores
    // what fits, and the next one fails (ENOSPC). Once only: later writes work. -1: no fault.
    long write_budget = -1;
    bool fail_create = false;        // the file to save cannot be created
    bool fail_fsync = false;         // every flush fails (EIO)
    std::string fail_rename_to = ""; // renames onto a name whose last element is this fail
    // Directories, as a name gives them ("" for a bare name), in which no emergency file can
    // be made: as if they could not be written, for root as well.
    std::vector<std::string> no_new_files_in = {};

    bool refuses_new_file(const std::string& name) const;
};

// The system calls, failing as `plan` says; the plan must outlive them.
FileCalls calls_with_faults(FaultPlan& plan);

} // namespace jex::test
