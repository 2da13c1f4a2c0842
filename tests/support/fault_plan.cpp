/*
 * Builds a FileCalls set whose entries pass through to the system or, where the plan says so, set
 * errno and return -1. Both write calls draw on one budget, which is counted down in the plan
 * itself, so a plan changes as the code under test runs.
 */
#include "tests/support/fault_plan.h"

#include <algorithm>
#include <cerrno>

namespace jex::test {

namespace {

std::string last_element(const char* path) {
    const std::string p = path;
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// How many of `count` bytes a write may store now; 0 for the write that fails.
size_t write_allowance(FaultPlan& plan, size_t count) {
    // With a budget of 5, a write of 8 stores 5 and leaves 0. The next write that has bytes to
    // store fails and sets the budget to -1, which lets later writes through whole.
    long& budget = plan.write_budget;
    if (budget < 0) return count;
    if (budget == 0 && count > 0) {
        budget = -1; // the fault happens once
        return 0;
    }
    const size_t allowed = std::min(count, size_t(budget));
    budget -= long(allowed);
    return allowed;
}

} // namespace

// Compares the part before the last slash character by character: "a/b" is refused by the entry
// "a", but not by "./a".
bool FaultPlan::refuses_new_file(const std::string& name) const {
    const auto slash = name.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : name.substr(0, slash);
    return std::find(no_new_files_in.begin(), no_new_files_in.end(), directory) !=
           no_new_files_in.end();
}

FileCalls calls_with_faults(FaultPlan& plan) {
    FileCalls calls;
    calls.make_temporary = [&plan](char* pattern) {
        if (!plan.fail_create) return mkostemp(pattern, O_CLOEXEC);
        errno = EACCES;
        return -1;
    };
    calls.write = [&plan](int fd, const void* bytes, size_t count) -> ssize_t {
        const size_t allowed = write_allowance(plan, count);
        // The count test lets a write of zero bytes reach the system instead of being taken for
        // the fault.
        if (allowed == 0 && count > 0) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, bytes, allowed);
    };
    calls.pwrite = [&plan](int fd, const void* bytes, size_t count, off_t offset) -> ssize_t {
        const size_t allowed = write_allowance(plan, count);
        if (allowed == 0 && count > 0) {
            errno = ENOSPC;
            return -1;
        }
        return ::pwrite(fd, bytes, allowed, offset);
    };
    calls.fsync = [&plan](int fd) {
        if (!plan.fail_fsync) return ::fsync(fd);
        errno = EIO;
        return -1;
    };
    calls.rename = [&plan](const char* from, const char* to) {
        // An empty name turns this fault off. Otherwise only the last element counts, so the
        // directory of the target makes no difference.
        if (plan.fail_rename_to.empty() || last_element(to) != plan.fail_rename_to)
            return ::rename(from, to);
        errno = EIO;
        return -1;
    };
    return calls;
}

} // namespace jex::test
