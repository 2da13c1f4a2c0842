/*
 * Records the name and identity of the active text's file and compares them with the disk later.
 * The record counts only while the text still bears the recorded name; after a renaming both
 * queries answer false until a load or save records the new name.
 */
#include "editor/files/disk_record.h"

namespace jex {

namespace {

// The text is still under the name of the file on disk it remembers.
bool names_disk_file(const FileState& f) {
    return !f.file_name.empty() && f.file_name == f.disk.name;
}

} // namespace

void remember_loaded_file(Editor& ed, const FileIdentity& seen, bool read) {
    FileState& f = ed.active;
    f.disk.name = f.file_name;
    f.disk.identity = seen;
    // An absent file is not unread: the text is simply new.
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
    if (names_disk_file(f)) f.disk.identity = ed.sys.file_identity(f.file_name);
}

bool saves_over_loaded_file(const Editor& ed) {
    const FileState& f = ed.active;
    return names_disk_file(f) && f.disk.identity.presence != FileIdentity::Presence::absent;
}

bool file_changed_on_disk(Editor& ed) {
    const FileState& f = ed.active;
    if (!names_disk_file(f)) return false;
    // An unread file counts as changed even when its identity still matches.
    return f.disk.unread || !ed.sys.file_identity(f.file_name).same_as(f.disk.identity);
}

} // namespace jex
