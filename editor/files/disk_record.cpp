#include "editor/files/disk_record.h"

namespace jex {

void remember_loaded_file(Editor& ed, const FileIdentity& seen, bool read) {
    FileState& f = ed.active;
    f.disk.name = f.file_name;
    f.disk.identity = seen;
    f.disk.unread = !read && seen.presence != FileIdentity::Presence::absent;
}

void remember_saved_file(Editor& ed) {
    FileState& f = ed.active;
    f.disk.name = f.file_name;
    f.disk.identity = ed.sys.file_identity(f.file_name);
    f.disk.unread = false;
}

void remember_file_left(Editor& ed) {
    FileState& f = ed.active;
    if (!f.file_name.empty() && f.file_name == f.disk.name)
        f.disk.identity = ed.sys.file_identity(f.file_name);
}

bool saves_over_loaded_file(const Editor& ed) {
    const FileState& f = ed.active;
    return !f.file_name.empty() && f.file_name == f.disk.name &&
           f.disk.identity.presence != FileIdentity::Presence::absent;
}

bool file_changed_on_disk(Editor& ed) {
    const FileState& f = ed.active;
    if (f.file_name.empty() || f.file_name != f.disk.name) return false;
    return f.disk.unread || !ed.sys.file_identity(f.file_name).same_as(f.disk.identity);
}

} // namespace jex
