// The floor of an editor's cost per key: a program that waits for each key as JEX does (poll,
// then read), answers it with one byte, and does nothing else. The session benchmark runs it
// with JEX's keys; it ends at ^K followed by Q or X.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int main() {
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    // One byte to say it is ready, as an editor's first screen does.
    bool quit = write(STDOUT_FILENO, "x", 1) < 0;
    bool after_k = false;
    while (!quit) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) continue;
        unsigned char keys[256];
        const ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned char letter = keys[i] & 0x5F;
            quit = quit || (after_k && (letter == 'Q' || letter == 'X'));
            after_k = keys[i] == 0x0B;
        }
        if (write(STDOUT_FILENO, "x", 1) < 0) break;
    }
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}
