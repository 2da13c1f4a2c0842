// What a text remembers of its file on disk, so that a save can tell whether another program
// changed, replaced or removed the file since the text was loaded from it or saved to it.
#pragma once

#include "editor/core/editor.h"

namespace jex {

// The active text was just loaded from its file, whose identity was `seen` right before the
// read (so that a change made while it was read counts as a change); `read` is false when the
// file could not be read (or there was none).
void remember_loaded_file(Editor& ed, const FileIdentity& seen, bool read);
// The whole active text was just saved under its name: the new file is the text's file.
void remember_saved_file(Editor& ed);
// A save of the whole active text over its file failed: what the save left is the file the text
// knows (a file that was never read stays unread).
void remember_file_left(Editor& ed);

// A save of the whole active text goes to the file it was loaded from or last saved to: the
// name is the one it was seen under, and a file was there. Not so after ^KN gave it a new name.
bool saves_over_loaded_file(const Editor& ed);
// The file a save of the whole active text would write over is no longer the one the text saw
// under that name: changed, replaced or removed since, appeared where there was none, or never
// read. False for an unnamed text and for a name the text has not seen (^KN).
bool file_changed_on_disk(Editor& ed);

} // namespace jex
