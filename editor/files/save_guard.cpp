#include "editor/files/save_guard.h"

#include "editor/core/prompts.h"

namespace jex {

bool may_save_over_file(Editor& ed) {
    FileState& f = ed.active;
    if (f.changed_by_jex && !ask_yes_no(ed, "File had bytes JEX changed; save anyway? (Y/N): "))
        return false;
    return true;
}

void note_text_saved(Editor& ed) {
    ed.active.text_changed = false;
    ed.active.changed_by_jex = false;
}

} // namespace jex
