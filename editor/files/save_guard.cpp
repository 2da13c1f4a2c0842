#include "editor/files/save_guard.h"

#include "editor/core/prompts.h"
#include "editor/files/disk_record.h"
#include "editor/text/text_buffer.h"

namespace jex {

bool may_save_over_file(Editor& ed) {
    FileState& f = ed.active;
    // A text emptied by mistake does not empty its file unasked.
    const bool empty = count_before(ed) == 0 && count_after(ed) == 0;
    if (empty && !ask_yes_no(ed, "Text is empty; save an empty file? (Y/N): ")) return false;
    // Only the file the bytes came from is at stake: a save under a new name does not ask.
    if (f.changed_by_jex && saves_over_loaded_file(ed) &&
        !ask_yes_no(ed, "File had bytes JEX changed; save anyway? (Y/N): "))
        return false;
    // Another program's change, or a file that could not be read, is not overwritten unseen.
    if (file_changed_on_disk(ed) && !ask_yes_no(ed, "File changed on disk; overwrite? (Y/N): "))
        return false;
    return true;
}

void note_text_saved(Editor& ed) {
    ed.active.text_changed = false;
    ed.active.changed_by_jex = false;
    remember_saved_file(ed);
}

void note_save_failed(Editor& ed) {
    // A file written in place was given its old bytes back, with a new modification time:
    // that is JEX's own doing, not another program's change.
    remember_file_left(ed);
}

} // namespace jex
