/*
 * Builds an Editor around the caller's platform and settings, held by reference, with its own copy
 * of the main command table.
 */
#include "editor/core/editor.h"

#include "editor/core/command_tables.h"

namespace jex {

Editor::Editor(Platform& platform, SettingsImage& settings_image)
    : sys(platform), settings(settings_image), cfg(settings_image.config),
      codes(settings_image.screen),
      main_table_entries(main_command_table.entries,
                         main_command_table.entries + main_command_table.count),
      q_table(&q_command_table), o_table(&o_command_table), k_table(&k_command_table),
      esc_table(&esc_command_table), alt_table(&alt_command_table), io_buffer(kIoBufferSize) {
    // The table points into the vector and indexes its keys in last_entry, so resizing the vector
    // or changing a key means building main_table again.
    main_table = {main_command_table.count, main_command_table.default_command,
                  main_table_entries.data()};
}

} // namespace jex
