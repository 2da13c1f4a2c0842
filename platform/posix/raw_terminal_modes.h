// The raw mode of a terminal, shared by JEX and JEXSETUP: keys arrive one byte at a time,
// without echo, line editing, signals from ^C ^Z ^\, flow control from ^S ^Q or CR/LF
// translation, and output goes out untranslated.
#pragma once

#include <termios.h>

namespace jex {

inline termios raw_terminal_modes(termios t) {
    t.c_iflag &=
        ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

} // namespace jex
