#include "platform/posix/terminfo_parameters.h"

#include <algorithm>
#include <cstdint>

namespace jex {

namespace {

constexpr int kStackSize = 20;
// The widest field and the most digits a conversion gives: far more than any terminal needs, and
// a damaged entry cannot make an expansion large.
constexpr int kMaxField = 255;

struct Stack {
    int values[kStackSize] = {};
    int depth = 0;
    void push(int v) {
        if (depth < kStackSize) values[depth++] = v;
    }
    int pop() { return depth > 0 ? values[--depth] : 0; }
};

// Arithmetic wraps as the terminal's 32-bit numbers do, instead of overflowing.
int wrap(int64_t v) {
    return int32_t(uint32_t(uint64_t(v)));
}

int binary_operation(char op, int a, int b) {
    switch (op) {
    case '+': return wrap(int64_t(a) + b);
    case '-': return wrap(int64_t(a) - b);
    case '*': return wrap(int64_t(a) * b);
    case '/': return b == 0 ? 0 : wrap(int64_t(a) / b);
    case 'm': return b == 0 ? 0 : wrap(int64_t(a) % b);
    case '&': return a & b;
    case '|': return a | b;
    case '^': return a ^ b;
    case '=': return a == b;
    case '<': return a < b;
    case '>': return a > b;
    case 'A': return a != 0 && b != 0;
    case 'O': return a != 0 || b != 0;
    default: return 0;
    }
}

bool is_binary_operation(char c) {
    switch (c) {
    case '+':
    case '-':
    case '*':
    case '/':
    case 'm':
    case '&':
    case '|':
    case '^':
    case '=':
    case '<':
    case '>':
    case 'A':
    case 'O': return true;
    default: return false;
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A printf-style conversion: %[[:]flags][width[.precision]][doxXs].
struct Format {
    bool left = false, plus = false, space = false, alternate = false, zeros = false;
    int width = 0;
    int precision = -1; // none
    char conversion = 0;
};

int read_count(std::string_view s, size_t& i) {
    int n = 0;
    while (i < s.size() && is_digit(s[i])) {
        n = std::min(n * 10 + (s[i] - '0'), kMaxField);
        ++i;
    }
    return n;
}

// Parses the conversion that starts at cap[i] (just after the '%'); on success `i` is its last
// character.
bool parse_format(std::string_view cap, size_t& i, Format& f) {
    size_t j = i;
    if (j < cap.size() && cap[j] == ':') ++j;
    for (; j < cap.size(); ++j) {
        const char c = cap[j];
        if (c == '-') {
            f.left = true;
        } else if (c == '+') {
            f.plus = true;
        } else if (c == ' ') {
            f.space = true;
        } else if (c == '#') {
            f.alternate = true;
        } else {
            break;
        }
    }
    if (j < cap.size() && cap[j] == '0') f.zeros = true;
    f.width = read_count(cap, j);
    if (j < cap.size() && cap[j] == '.') {
        ++j;
        f.precision = read_count(cap, j);
    }
    if (j >= cap.size()) return false;
    const char c = cap[j];
    if (c != 'd' && c != 'o' && c != 'x' && c != 'X' && c != 's') return false;
    f.conversion = c;
    i = j;
    return true;
}

// Where a conversion may begin without a ':' (a '-' or '+' there is an operator).
bool starts_format(char c) {
    return c == ':' || c == '#' || c == ' ' || c == '.' || is_digit(c) || c == 'd' || c == 'o' ||
           c == 'x' || c == 'X' || c == 's';
}

void append_formatted(std::string& out, const Format& f, int value) {
    const char conversion = f.conversion;
    const bool decimal = conversion == 'd' || conversion == 's';
    const char* prefix = "";
    if (decimal && value < 0) {
        prefix = "-";
    } else if (conversion == 'd' && f.plus) {
        prefix = "+";
    } else if (conversion == 'd' && f.space) {
        prefix = " ";
    } else if (f.alternate && value != 0 && (conversion == 'x' || conversion == 'X')) {
        prefix = conversion == 'x' ? "0x" : "0X";
    }
    // The digits, from the last: at most 11 for 32 bits in octal.
    char digits[16];
    size_t count = 0;
    uint32_t magnitude = decimal && value < 0 ? uint32_t(0) - uint32_t(value) : uint32_t(value);
    const unsigned base = conversion == 'o'                          ? 8
                          : (conversion == 'x' || conversion == 'X') ? 16
                                                                     : 10;
    const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    for (; magnitude != 0; magnitude /= base) digits[count++] = symbols[magnitude % base];
    // The precision is the fewest digits (for %s the most characters); without one, a single 0
    // stands for zero.
    size_t zeros = 0;
    if (conversion == 's') {
        if (count == 0) digits[count++] = '0';
    } else {
        const size_t fewest = f.precision >= 0 ? size_t(f.precision) : 1;
        zeros = fewest > count ? fewest - count : 0;
        if (f.alternate && conversion == 'o' && zeros == 0 &&
            (count == 0 || digits[count - 1] != '0'))
            zeros = 1;
    }
    std::string text = prefix;
    text.append(zeros, '0');
    for (size_t i = count; i > 0; --i) text += digits[i - 1];
    if (conversion == 's' && f.precision >= 0 && size_t(f.precision) < text.size())
        text.resize(size_t(f.precision));
    const size_t pad = size_t(f.width) > text.size() ? size_t(f.width) - text.size() : 0;
    if (f.left) {
        out += text;
        out.append(pad, ' ');
    } else if (f.zeros && f.precision < 0 && conversion != 's') {
        out += prefix;
        out.append(pad, '0');
        out.append(text, std::char_traits<char>::length(prefix), std::string::npos);
    } else {
        out.append(pad, ' ');
        out += text;
    }
}

// Skips the part of a conditional that is not taken: from just after %t (to_else: up to its %e
// or %;) or after %e (up to its %;), over nested conditionals. `i` ends on the last character of
// the %e or %; found.
void skip_branch(std::string_view cap, size_t& i, bool to_else) {
    int level = 0;
    for (size_t j = i + 1; j + 1 < cap.size(); ++j) {
        if (cap[j] != '%') continue;
        const char c = cap[++j];
        if (c == '?') {
            ++level;
        } else if (c == ';') {
            if (level == 0) {
                i = j;
                return;
            }
            --level;
        } else if (c == 'e' && level == 0 && to_else) {
            i = j;
            return;
        }
    }
    i = cap.size();
}

} // namespace

std::string expand_parameters(std::string_view cap, TerminfoParameters params) {
    std::string out;
    out.reserve(cap.size() + 8);
    Stack stack;
    int dynamic[26] = {}, fixed[26] = {};
    bool incremented = false;
    for (size_t i = 0; i < cap.size(); ++i) {
        if (cap[i] != '%') {
            out += cap[i];
            continue;
        }
        if (++i >= cap.size()) break;
        const char c = cap[i];
        const char next = i + 1 < cap.size() ? cap[i + 1] : '\0';
        if (c == '%') {
            out += '%';
        } else if (c == 'c') {
            // A NUL counts as padding on the terminals that address by characters, and would
            // end the string in C's terminal libraries: 0200 is sent instead, which such
            // terminals, seven bits wide, take as 0.
            const auto ch = uint8_t(stack.pop());
            out += char(ch == 0 ? 0200 : ch);
        } else if (c == 'p') {
            if (next >= '1' && next <= '9') {
                stack.push(params[size_t(next - '1')]);
                ++i;
            }
        } else if (c == 'P' || c == 'g') {
            int* variable = next >= 'a' && next <= 'z'   ? &dynamic[next - 'a']
                            : next >= 'A' && next <= 'Z' ? &fixed[next - 'A']
                                                         : nullptr;
            if (variable != nullptr) {
                if (c == 'P') {
                    *variable = stack.pop();
                } else {
                    stack.push(*variable);
                }
                ++i;
            }
        } else if (c == '\'') {
            // %'c': the character constant; the closing quote is required.
            if (i + 2 < cap.size() && cap[i + 2] == '\'') {
                stack.push(uint8_t(cap[i + 1]));
                i += 2;
            }
        } else if (c == '{') {
            size_t j = i + 1;
            int64_t n = 0;
            while (j < cap.size() && is_digit(cap[j])) {
                n = n * 10 + (cap[j] - '0');
                if (n > INT32_MAX) n = INT32_MAX;
                ++j;
            }
            if (j < cap.size() && cap[j] == '}') {
                stack.push(int(n));
                i = j;
            }
        } else if (c == 'l') {
            stack.pop();
            stack.push(0);
        } else if (is_binary_operation(c)) {
            const int b = stack.pop();
            const int a = stack.pop();
            stack.push(binary_operation(c, a, b));
        } else if (c == '!') {
            stack.push(stack.pop() == 0);
        } else if (c == '~') {
            stack.push(~stack.pop());
        } else if (c == 'i') {
            // Once per string, however often it is there.
            if (!incremented) {
                params[0] = wrap(int64_t(params[0]) + 1);
                params[1] = wrap(int64_t(params[1]) + 1);
                incremented = true;
            }
        } else if (c == 't') {
            if (stack.pop() == 0) skip_branch(cap, i, true);
        } else if (c == 'e') {
            skip_branch(cap, i, false);
        } else if (c == '?' || c == ';') {
            // The condition begins or the conditional ends: nothing to do.
        } else if (starts_format(c)) {
            Format f;
            if (parse_format(cap, i, f)) append_formatted(out, f, stack.pop());
        }
    }
    return out;
}

} // namespace jex
