#include "editor/files/file_names.h"

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/screen/display.h"
#include "editor/screen/ruler.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"

namespace jex {

namespace {

uint8_t upper_case(char c) {
    const uint8_t b = uint8_t(c);
    return b >= 'a' && b <= 'z' ? uint8_t(b - 0x20) : b;
}

bool is_mode_letter(char c) {
    const uint8_t u = upper_case(c);
    return u == 'A' || u == 'N' || u == 'W';
}

// A "/" separates the mode letter only when the letter follows it and then the end of the
// answer or a blank; any other "/" separates directories.
bool is_mode_slash(const std::string& s, size_t i) {
    return s[i] == '/' && i + 1 < s.size() && is_mode_letter(s[i + 1]) &&
           (i + 2 == s.size() || s[i + 2] == ' ');
}

} // namespace

bool parse_file_name(Editor& ed, const std::string& answer) {
    std::string s = answer.substr(0, answer.find('\0'));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return false; // empty, or blanks only

    const size_t start = s.find_first_not_of(' ');
    // "/W" alone sets the mode and keeps the name; so it does after blanks, which would
    // otherwise leave an empty name in place of the text's own.
    if (is_mode_slash(s, start)) {
        ed.active.file_mode = upper_case(s[start + 1]);
        return true;
    }
    size_t name_start = start;
    size_t name_end;
    size_t end; // where the name and its quotes end: the terminator or a separator
    if (s[start] == '"') {
        // A name in double quotes may hold blanks and slashes; it ends at the next quote.
        name_start = start + 1;
        name_end = s.find('"', name_start);
        if (name_end == std::string::npos || name_end == name_start) return false;
        end = name_end + 1;
        if (end < s.size() && s[end] != ' ' && s[end] != '/') return false;
    } else {
        end = start;
        while (end < s.size() && s[end] != ' ' && !is_mode_slash(s, end)) ++end;
        name_end = end;
    }
    uint8_t mode = 0;
    if (end < s.size()) {
        // The name ended at a separator: a mode letter must follow it. Anything after the
        // letter is ignored.
        if (end + 1 >= s.size() || !is_mode_letter(s[end + 1])) return false;
        mode = upper_case(s[end + 1]);
    }
    ed.active.file_name = s.substr(name_start, name_end - name_start);
    if (mode != 0) ed.active.file_mode = mode;
    return true;
}

bool parse_command_line(Editor& ed, const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::string name = args[0];
    uint8_t mode = 0;
    // NAME/X names the mode after the name, and /X alone only sets the mode.
    if (name.size() >= 2 && is_mode_slash(name, name.size() - 2)) {
        mode = upper_case(name.back());
        name.resize(name.size() - 2);
    } else if (args.size() >= 2) {
        // A second word is the mode letter, and nothing else.
        const std::string& letter = args[1];
        if (letter.size() != 1 || !is_mode_letter(letter[0])) return false;
        mode = upper_case(letter[0]);
    }
    if (name.empty() && mode == 0) return false;
    if (!name.empty()) ed.active.file_name = name;
    if (mode != 0) ed.active.file_mode = mode;
    return true;
}

bool ask_file_name(Editor& ed, const char* prompt) {
    show_prompt(ed, prompt);
    const int length = read_line(ed);
    if (length == 0) {
        set_error(ed, error_general);
        return false;
    }
    const uint8_t previous_mode = ed.active.file_mode;
    const std::string answer(reinterpret_cast<const char*>(ed.prompt.prompt_buffer),
                             size_t(length));
    if (!parse_file_name(ed, answer)) {
        set_error(ed, error_general);
        return false;
    }
    ed.backup_on_save = kNo;
    redraw_status_line(ed);
    if (ed.active.file_mode != previous_mode) {
        request_redraw(ed, redraw_all);
        apply_file_mode(ed);
    } else {
        redraw_top_line(ed);
    }
    return true;
}

void apply_file_mode(Editor& ed) {
    FileState& f = ed.active;
    f.held_left_margin = 1;
    f.held_right_margin = 1;
    if (f.file_mode == 'N') {
        f.left_margin = 1;
        f.right_margin = 1;
        f.variable_tabs_on = kNo;
        f.hard_cr_display = kNo;
    } else {
        f.variable_tabs_on = kYes;
        f.hard_cr_display = ed.cfg.default_hcr_display;
        // Margins the user set in a document mode stay; those of mode N give way.
        if (f.right_margin == 1) {
            f.left_margin = ed.cfg.left_margin;
            f.right_margin = ed.cfg.right_margin;
        }
    }
    redraw_ruler(ed);
}

} // namespace jex
