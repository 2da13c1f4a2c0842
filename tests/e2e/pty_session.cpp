/*
 * Runs a program as session leader on a new pseudo-terminal and feeds what it writes to a libvterm
 * emulator, whose screen the tests query. The program's output is read in pump() alone, so tests
 * see progress through the calls that wait or send. Keys go the other way through write_all(),
 * which pumps whenever the terminal takes no more input. The emulator's replies gather in replies_
 * and are sent by the pump that caused them. start() has to come before keys are sent. Once
 * reaped_ is set, pid_ is no longer signalled or waited for.
 */
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace jex::e2e {

namespace {

// Taken from the steady clock, so a change of the system's time cannot stretch or cut a deadline.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Counted from the end of the ESC write to the next send(). Replies that pump() writes do not wait
// for it.
constexpr int kEscapeGapMs = 100;

// The ranges give one to four bytes: U+20AC falls in the third and becomes E2 82 AC. Callers
// filter out libvterm's uint32_t(-1) marker first, as it is no character.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Throws when the file cannot be opened, so a missing file is not taken for an empty one.
std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

PtySession::PtySession(int columns, int rows) : columns_(columns), rows_(rows) {
    // mkdtemp() writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/jex-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;

    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, on_output, this);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.settermprop = on_settermprop;
    callbacks_.bell = on_bell;
    // libvterm keeps the pointer, not a copy: callbacks_ is a member so that it lives as long as
    // the emulator.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // Gives the emulator its second buffer, without which a switch to the alternate screen is not
    // carried out or reported.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
    // A reaped pid may already belong to another process, so only an unreaped child is killed.
    // SIGKILL cannot be caught, so the wait that follows ends.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    vterm_free(vterm_);
    // With an error code, a directory that cannot be removed does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
}

void PtySession::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
}

std::string PtySession::read_file(const std::string& name) const {
    return read_whole(path(name));
}

bool PtySession::file_exists(const std::string& name) const {
    return std::filesystem::exists(path(name));
}

// The block is found by its signature, copied out, changed and copied back over the same bytes.
// The image keeps its length, so everything else in the executable stays at its offset.
std::string PtySession::patched_jex(const std::function<void(SettingsImage&)>& change,
                                    const std::string& name) const {
    std::string image = read_whole(JEX_BINARY);
    const std::string signature("JEXCF\x01\x10", kSignatureLength);
    const size_t at = image.find(signature);
    // The second test makes sure that a whole block follows the signature, so both memcpy calls
    // stay inside the image.
    if (at == std::string::npos || image.size() - at < sizeof(SettingsImage))
        throw std::runtime_error("no settings block in " JEX_BINARY);
    SettingsImage settings;
    std::memcpy(&settings, image.data() + at, sizeof settings);
    change(settings);
    std::memcpy(image.data() + at, &settings, sizeof settings);
    const std::string out = path(name);
    std::ofstream(out, std::ios::binary) << image;
    // A file made by ofstream has no execute permission, and execv() needs it.
    chmod(out.c_str(), 0755);
    return out;
}

// Goes straight to the emulator, not through the pseudo-terminal, so the program never receives
// it.
void PtySession::show_before_start(const std::string& text) {
    vterm_input_write(vterm_, text.data(), text.size());
}

void PtySession::start(const std::string& binary, const std::vector<std::string>& args) {
    winsize ws{};
    ws.ws_col = uint16_t(columns_);
    ws.ws_row = uint16_t(rows_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
        throw std::runtime_error("openpty failed");
    // The program gets the terminal only as descriptors 0 to 2: the dup2() copies in the child do
    // not inherit this flag.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // A full input queue then gives EAGAIN instead of blocking, and write_all() can drain a
    // program that is itself stuck writing.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Must be read before the fork, while the program cannot yet have changed the mode.
    tcgetattr(slave_, &mode_before_);

    std::vector<std::string> argv_strings{binary};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argv_strings, which must not change from here until execv().
    for (std::string& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // TIOCSCTTY needs a session leader that has no controlling terminal yet, so setsid() comes
        // first.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        if (chdir(directory_.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // Inherited values could override the size that the terminal itself reports.
        unsetenv("LINES");
        unsetenv("COLUMNS");
        // Applied last, so a test can replace TERM or LC_ALL too.
        for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
        // A fresh terminal's program: no signal ignored or blocked because the test was
        // started in the background.
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit no_core{0, 0}; // SIGQUIT ends a program with a core dump
        setrlimit(RLIMIT_CORE, &no_core);
        // Returns only on failure, which the test sees as exit code 127. A relative path would be
        // looked up from the temporary directory, because of the chdir() above.
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
}

void PtySession::write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // The terminal may take only part of the bytes; `done` marks where the next write goes on.
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            throw std::runtime_error("cannot write to the terminal");
        } else {
            pump(10); // the program is busy writing: take its output first
        }
    }
}

void PtySession::send(const std::string& bytes) {
    // type() passes empty chunks around an ESC; they must not wait out the gap.
    if (bytes.empty()) return;
    // With an ESC written at 5000 and the clock at 5030, this pumps for up to 70 ms. It loops
    // because pump() returns as soon as output arrives.
    while (now_ms() < escape_sent_ms_ + kEscapeGapMs)
        pump(int(escape_sent_ms_ + kEscapeGapMs - now_ms()));
    write_all(bytes);
    // Only an ESC on its own starts the gap; a key sequence or an Alt key sent in one write does
    // not.
    if (bytes == "\x1b") escape_sent_ms_ = now_ms();
}

void PtySession::paste(const std::string& text) {
    std::string bytes;
    // The emulator hands its marker to on_output(), so it lands in replies_, or nothing does when
    // the mode is off. Taking it from there puts it in the same write as the text.
    vterm_keyboard_start_paste(vterm_);
    bytes.swap(replies_);
    bytes += text;
    vterm_keyboard_end_paste(vterm_);
    bytes += replies_;
    // Otherwise the next pump() would send the closing marker a second time.
    replies_.clear();
    send(bytes);
}

// "a", ESC, "Z" becomes three writes, with the gap before "Z". An arrow key given here would be
// split after its ESC, so key sequences belong in send().
void PtySession::type(const std::string& keys) {
    std::string chunk;
    for (const char c : keys) {
        if (c == '\x1b') {
            send(chunk);
            chunk.clear();
            send("\x1b");
        } else {
            chunk += c;
        }
    }
    send(chunk);
}

bool PtySession::pump(int timeout_ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    // A negative time would make poll() wait for ever; send() can pass one when the gap runs out
    // between its two clock readings.
    if (poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    note_paste_mode(buffer, size_t(n));
    vterm_input_write(vterm_, buffer, size_t(n));
    // Emptied before writing, because write_all() may call pump() again, which would otherwise
    // send the same replies twice.
    if (!replies_.empty()) {
        std::string replies;
        replies.swap(replies_);
        write_all(replies);
    }
    return true;
}

bool PtySession::wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        if (condition()) return true;
        const int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        // Slices of at most 50 ms let conditions that depend on no output, such as a file
        // appearing, be tested again. When the program has ended and a last pump(0) finds nothing,
        // the condition is tested once more and the rest of the time is not waited out.
        if (!pump(int(std::min<int64_t>(left, 50))) && !running() && !pump(0)) return condition();
    }
}

// Rows are joined by newlines with trailing blanks cut, so text that wraps onto a second row is
// not found.
bool PtySession::wait_for_text(const std::string& text, int timeout_ms) {
    return wait_until([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
}

bool PtySession::wait_for_row(int r, const std::string& text, int timeout_ms) {
    return wait_until([&] { return row(r).find(text) != std::string::npos; }, timeout_ms);
}

// Each piece of output starts the quiet time anew. Reaching the time-out is not reported, and the
// last pump may run past it by up to `quiet_ms`.
void PtySession::wait_quiet(int quiet_ms, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    while (now_ms() < deadline && pump(quiet_ms)) {
    }
}

std::string PtySession::row(int r) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) {
        VTermScreenCell vc{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &vc);
        if (vc.chars[0] == uint32_t(-1)) continue; // the right half of a wide character
        // A cell never written counts as a blank, so that text after it keeps its distance.
        if (vc.chars[0] == 0) {
            out += ' ';
            continue;
        }
        // A cell holds its base character followed by any combining marks, ended by 0 unless the
        // array is full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; ++i)
            append_utf8(out, vc.chars[i]);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

Cell PtySession::cell(int r, int c) const {
    VTermScreenCell vc{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &vc);
    Cell cell;
    cell.code_point = vc.chars[0] == 0 ? ' ' : vc.chars[0];
    cell.text.clear();
    if (vc.chars[0] == uint32_t(-1))
        cell.code_point = 0; // the right half of a wide character: no text of its own
    else if (vc.chars[0] == 0)
        cell.text = " ";
    else
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; ++i)
            append_utf8(cell.text, vc.chars[i]);
    cell.bold = vc.attrs.bold;
    cell.reverse = vc.attrs.reverse;
    cell.underline = vc.attrs.underline != 0;
    cell.blink = vc.attrs.blink;
    auto colour = [&](VTermColor col, bool is_default) {
        Colour out;
        out.is_default = is_default;
        // The index must be read first: the conversion below overwrites `col` with RGB. `col` is a
        // copy, so the cell's own colour is untouched.
        if (VTERM_COLOR_IS_INDEXED(&col)) out.index = col.indexed.idx;
        vterm_screen_convert_color_to_rgb(screen_, &col);
        out.red = col.rgb.red;
        out.green = col.rgb.green;
        out.blue = col.rgb.blue;
        return out;
    };
    cell.foreground = colour(vc.fg, VTERM_COLOR_IS_DEFAULT_FG(&vc.fg));
    cell.background = colour(vc.bg, VTERM_COLOR_IS_DEFAULT_BG(&vc.bg));
    return cell;
}

Position PtySession::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return Position{pos.row, pos.col};
}

std::string PtySession::screen() const {
    std::ostringstream out;
    for (int r = 0; r < rows_; ++r) out << row(r) << '\n';
    return out.str();
}

// WNOHANG gives 0 while the program runs. Once it has ended, status_ is final and waitpid() is not
// called again.
void PtySession::check_exit() {
    if (pid_ > 0 && !reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
}

bool PtySession::running() {
    check_exit();
    return pid_ > 0 && !reaped_;
}

pid_t PtySession::foreground_group() const {
    return master_ >= 0 ? tcgetpgrp(master_) : -1;
}

void PtySession::send_signal(int sig) {
    // running() reaps a program that has ended, so the signal cannot reach a later process with
    // the same pid.
    if (running()) kill(pid_, sig);
}

// Pumps while it waits, since a program blocked on a full terminal could not end. On time-out the
// default status comes back, with `ended` false.
ExitStatus PtySession::wait_exit(int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    while (running() && now_ms() < deadline) pump(20);
    ExitStatus st;
    if (!reaped_) return st;
    // Output written just before the end is still in the terminal; taking it makes the screen and
    // mode flags final.
    while (pump(0)) {
    }
    st.ended = true;
    st.exited = WIFEXITED(status_);
    st.code = st.exited ? WEXITSTATUS(status_) : -1;
    st.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    return st;
}

void PtySession::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    // The emulator changes size before the program is told, so the redraw meets a screen of the
    // new size.
    vterm_set_size(vterm_, rows, columns);
    winsize ws{};
    ws.ws_col = uint16_t(columns);
    ws.ws_row = uint16_t(rows);
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

char PtySession::process_state(pid_t pid) {
    // Read with read(2): a process that ends meanwhile makes the read fail, not throw.
    const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
    if (fd < 0) return 0;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    const std::string stat(buffer, size_t(std::max<ssize_t>(n, 0)));
    // The name stands in parentheses and may itself hold blanks or ')', so the last ')' counts. In
    // "42 (cat) S 1" it is at 7 and the state at 9.
    const size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

// Polls /proc because waitpid() serves only direct children, and a printer command is started by
// the program under test. It does not pump, so the screen stands still meanwhile.
bool PtySession::wait_process_end(pid_t pid, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        const char state = process_state(pid);
        if (state == 0 || state == 'Z') return true;
        if (now_ms() >= deadline) return false;
        const timespec ms10{0, 10000000};
        nanosleep(&ms10, nullptr);
    }
}

termios PtySession::mode() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

// Compared field by field, which leaves out the line speeds and any padding that a memcmp() of the
// whole structure would include.
bool PtySession::same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

int PtySession::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean;
    return 1;
}

int PtySession::on_bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
}

void PtySession::note_paste_mode(const char* bytes, size_t len) {
    static const std::string on = "\x1b[?2004h", off = "\x1b[?2004l";
    // A switch may be cut between two reads, such as ESC "[?20" and then "04h"; joining the kept
    // tail makes it whole.
    const std::string seen = output_tail_ + std::string(bytes, len);
    const size_t last_on = seen.rfind(on), last_off = seen.rfind(off);
    // The later switch wins when both occur; with neither, the flag keeps its value.
    if (last_on != std::string::npos || last_off != std::string::npos)
        bracketed_paste_ =
            last_on != std::string::npos && (last_off == std::string::npos || last_on > last_off);
    // Keeps at most 7 bytes, one less than a switch, so a complete switch is never counted again
    // with the next read.
    output_tail_ = seen.substr(seen.size() - std::min(seen.size(), on.size() - 1));
}

void PtySession::on_output(const char* bytes, size_t len, void* user) {
    // The emulator's answers to the program's queries go back as the terminal's input, once
    // the emulator has finished with the output that asked.
    static_cast<PtySession*>(user)->replies_.append(bytes, len);
}

// A failed ASSERT leaves only this function; the calling test goes on.
void expect_quit_cleanly(PtySession& s) {
    s.type(ctrl('K') + "Q");
    ASSERT_TRUE(s.wait_for_text("Abandon edit?")) << s.screen();
    s.type("Y");
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended) << s.screen();
    EXPECT_EQ(0, st.code);
    // Still readable after the program's end because the session holds the slave side open.
    EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
}

void expect_ended_by_signal(PtySession& s, int sig) {
    s.send_signal(sig);
    const ExitStatus st = s.wait_exit();
    ASSERT_TRUE(st.ended) << s.screen();
    // Death by the signal itself is required: an exit code chosen by a handler would leave
    // `signal` at 0.
    EXPECT_EQ(sig, st.signal);
    EXPECT_TRUE(PtySession::same_mode(s.mode_before(), s.mode()));
    EXPECT_FALSE(s.alternate_screen());
}

} // namespace jex::e2e
