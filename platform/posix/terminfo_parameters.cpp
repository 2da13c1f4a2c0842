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
    static const char kLower[] = "0123456789abcdef";
    static const char kUpper[] = "0123456789ABCDEF";
    std::string sign, digits;
    const bool is_decimal = f.conversion == 'd' || f.conversion == 's';
    if (is_decimal) {
        if (value < 0) {
            sign = "-";
        } else if (f.plus && f.conversion == 'd') {
            sign = "+";
        } else if (f.space && f.conversion == 'd') {
            sign = " ";
        }
    }
    uint32_t magnitude = is_decimal && value < 0 ? uint32_t(0) - uint32_t(value) : uint32_t(value);
    const unsigned base = f.conversion == 'o'                            ? 8
                          : (f.conversion == 'x' || f.conversion == 'X') ? 16
                                                                         : 10;
    const char* symbols = f.conversion == 'X' ? kUpper : kLower;
    while (magnitude != 0) {
        digits.insert(digits.begin(), symbols[magnitude % base]);
        magnitude /= base;
    }
    if (f.conversion == 's') {
        // The number as a string: the precision is the most characters shown.
        if (digits.empty()) digits = "0";
        std::string text = sign + digits;
        if (f.precision >= 0 && size_t(f.precision) < text.size()) text.resize(size_t(f.precision));
        const size_t pad = size_t(f.width) > text.size() ? size_t(f.width) - text.size() : 0;
        if (!f.left) out.append(pad, ' ');
        out += text;
        if (f.left) out.append(pad, ' ');
        return;
    }
    // The precision is the fewest digits; without one, a single 0 stands for zero.
    const size_t fewest = f.precision >= 0 ? size_t(f.precision) : 1;
    if (digits.size() < fewest) digits.insert(0, fewest - digits.size(), '0');
    if (f.alternate && f.conversion == 'o' && (digits.empty() || digits[0] != '0'))
        digits.insert(digits.begin(), '0');
    if (f.alternate && value != 0 && (f.conversion == 'x' || f.conversion == 'X'))
        sign = f.conversion == 'x' ? "0x" : "0X";
    const size_t length = sign.size() + digits.size();
    const size_t pad = size_t(f.width) > length ? size_t(f.width) - length : 0;
    if (f.left) {
        out += sign;
        out += digits;
        out.append(pad, ' ');
    } else if (f.zeros && f.precision < 0) {
        out += sign;
        out.append(pad, '0');
        out += digits;
    } else {
        out.append(pad, ' ');
        out += sign;
        out += digits;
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
