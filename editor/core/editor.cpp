#include "editor/core/editor.h"

#include "editor/core/command_loop.h"

namespace jex {

Editor::Editor(Platform& platform, SettingsImage& settings_image)
    : sys(platform),
      settings(settings_image),
      cfg(settings_image.config),
      codes(settings_image.screen),
      main_table_entries(main_command_table.entries,
                         main_command_table.entries + main_command_table.count),
      io_buffer(kIoBufferSize) {
    main_table = {main_command_table.count, main_command_table.default_command,
                  main_table_entries.data()};
}

}  // namespace jex
