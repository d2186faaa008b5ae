// The element text of repr: NumPy's array2string layout (separator ", ",
// line width 75, arrays of more than 1000 elements shortened to edge_items
// per axis end), with NumPy's number formats: common widths per array,
// shortest round-trip digits capped at 8 fraction digits, and scientific
// notation when magnitudes call for it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cast.hpp"
#include "tavrel/element_access.hpp"
#include "instantiate.hpp"
#include "operand.hpp"

namespace tavrel {
namespace engine {
namespace {

constexpr std::int64_t kThreshold = 1000;
constexpr std::int64_t kLineWidth = 75;
constexpr int kPrecision = 8;

template <class F>
std::string chars(F x, std::chars_format fmt, int precision = -1) {
    char buf[6000];
    const auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, x, fmt)
                                 : std::to_chars(buf, buf + sizeof buf, x, fmt, precision);
    return std::string(buf, r.ptr);
}

void strip_trailing_zeros(std::string& frac) {
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
}

// A finite value as sign, integer digits, fraction digits and (scientific) exponent text.
struct Parts {
    std::string int_part;  // with the sign
    std::string frac;
    std::string exp;  // "+10", "-05"; empty in positional form
};

Parts split_parts(const std::string& text, bool plus_sign) {
    Parts p;
    const auto e = text.find('e');
    const std::string mant = e == std::string::npos ? text : text.substr(0, e);
    p.exp = e == std::string::npos ? "" : text.substr(e + 1);
    const auto dot = mant.find('.');
    p.int_part = mant.substr(0, dot);
    p.frac = dot == std::string::npos ? "" : mant.substr(dot + 1);
    if (plus_sign && p.int_part[0] != '-') p.int_part.insert(0, "+");
    return p;
}

// The shortest digits that identify a half among halves, generated as
// Dragon4 generates them (which NumPy prints with): digit by digit from the
// exact value, stopping as soon as the digits so far, or the same rounded up,
// fall within half a gap of the value (the gap below a power of two is half
// the gap above), and then rounding to the nearer of the two. Returned in
// scientific form, "d.ddde+XX".
std::string half_digits(Half h) {
    using Wide = unsigned __int128;
    const unsigned exponent = (h.bits >> 10) & 0x1fu, mantissa = h.bits & 0x3ffu;
    // Everything in units of 2**-25, half the smallest subnormal step.
    Wide value, margin_low, margin_high;
    if (exponent == 0) {
        value = Wide{mantissa} * 2;
        margin_low = margin_high = 1;
    } else {
        value = Wide{1024u + mantissa} << exponent;
        margin_high = Wide{1} << (exponent - 1);
        margin_low = mantissa == 0 && exponent > 1 ? margin_high / 2 : margin_high;
    }
    // The decimal exponent k of the leading digit: 10**k <= value < 10**(k+1).
    Wide scale = Wide{1} << 25;
    int k = 0;
    while (value >= scale * 10) {
        scale *= 10;
        ++k;
    }
    while (value < scale) {
        value *= 10;
        margin_low *= 10;
        margin_high *= 10;
        --k;
    }
    std::string digits;
    bool low = false, high = false;
    for (;;) {
        const auto digit = static_cast<int>(value / scale);
        value %= scale;
        low = value < margin_low;
        high = value + margin_high > scale;
        digits += static_cast<char>('0' + digit);
        if (low || high) break;
        value *= 10;
        margin_low *= 10;
        margin_high *= 10;
    }
    bool round_up = high && !low;
    if (low == high) round_up = 2 * value > scale || (2 * value == scale && (digits.back() - '0') % 2 == 1);
    if (round_up) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(0, "1");
            digits.pop_back();
            ++k;
        } else {
            ++digits[i - 1];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string text(h.bits & 0x8000u ? "-" : "");
    text += digits[0];
    if (digits.size() > 1) text += "." + digits.substr(1);
    const std::string magnitude = std::to_string(k < 0 ? -k : k);
    return text + "e" + (k < 0 ? "-" : "+") + (magnitude.size() < 2 ? "0" : "") + magnitude;
}

// A half's shortest digits (x holds its value) in fmt: in positional form,
// zeros stand beyond them (65504 is 65500.).
std::string half_shortest(double x, std::chars_format fmt) {
    if (x == 0) return chars(x, fmt);
    const std::string text = half_digits(double_to_half(x));
    if (fmt == std::chars_format::scientific) return text;
    const Parts p = split_parts(text, false);
    const bool negative = p.int_part[0] == '-';
    const std::string digits = p.int_part.substr(negative ? 1 : 0) + p.frac;
    const auto size = static_cast<int>(digits.size());
    const int point = std::stoi(p.exp) + 1;  // digits before the decimal point
    std::string out = negative ? "-" : "";
    if (point <= 0) out += "0." + std::string(-point, '0') + digits;
    else if (point >= size) out += digits + std::string(point - size, '0');
    else out += digits.substr(0, point) + "." + digits.substr(point);
    return out;
}

// Shortest digits that identify x (among halves with HalfDigits), at most
// kPrecision fraction digits.
template <bool HalfDigits, class F>
Parts parts_of(F x, bool scientific, bool plus_sign) {
    const auto fmt = scientific ? std::chars_format::scientific : std::chars_format::fixed;
    Parts p = split_parts(HalfDigits ? half_shortest(x, fmt) : chars(x, fmt), plus_sign);
    if (static_cast<int>(p.frac.size()) > kPrecision) {
        p = split_parts(chars(x, fmt, kPrecision), plus_sign);
        strip_trailing_zeros(p.frac);
    }
    return p;
}

// NumPy's FloatingFormat for one set of values (maxprec mode, sign '-' or '+');
// HalfDigits: the values are halves' (held as double), shown with half digits.
template <class F, bool HalfDigits = false>
class FloatFormat {
public:
    FloatFormat(const std::vector<F>& values, bool plus_sign) : plus_(plus_sign) {
        std::vector<F> finite;
        for (F v : values)
            if (std::isfinite(v)) finite.push_back(v);
        F max_val = 0, min_val = 0;
        bool any_nonzero = false;
        for (F v : finite) {
            if (v == 0) continue;
            const F a = std::fabs(v);
            if (!any_nonzero || a > max_val) max_val = a;
            if (!any_nonzero || a < min_val) min_val = a;
            any_nonzero = true;
        }
        // Magnitudes from 10**precision up (at most 1e8) print in scientific
        // notation, the precision being the decimal digits the type holds.
        const int precision = HalfDigits ? 3 : std::min(8, std::numeric_limits<F>::digits10);
        const F cutoff = static_cast<F>(std::pow(10.0, precision));
        scientific_ = any_nonzero && (max_val >= cutoff || min_val < F(0.0001) || max_val / min_val > F(1000));
        if (finite.empty()) {
            pad_left_ = pad_right_ = 0;
        } else if (scientific_) {
            std::size_t exp_len = 0, frac_len = 0, int_len = 0;
            for (F v : finite) {
                const Parts p = parts_of<HalfDigits>(v, true, plus_);
                exp_len = std::max(exp_len, p.exp.size());
                frac_len = std::max(frac_len, p.frac.size());
                int_len = std::max(int_len, p.int_part.size());
            }
            exp_size_ = static_cast<int>(exp_len) - 1;
            precision_ = static_cast<int>(frac_len);
            pad_left_ = static_cast<int>(int_len);
            pad_right_ = exp_size_ + 2 + precision_;
        } else {
            std::size_t frac_len = 0, int_len = 0;
            for (F v : finite) {
                const Parts p = parts_of<HalfDigits>(v, false, plus_);
                frac_len = std::max(frac_len, p.frac.size());
                int_len = std::max(int_len, p.int_part.size());
            }
            pad_left_ = static_cast<int>(int_len);
            pad_right_ = static_cast<int>(frac_len);
        }
        if (finite.size() != values.size()) {
            bool neginf = plus_;
            for (F v : values) neginf = neginf || (std::isinf(v) && v < 0);
            const int offset = pad_right_ + 1;
            pad_left_ = std::max({pad_left_, 3 - offset, 3 + (neginf ? 1 : 0) - offset});
        }
    }

    std::string operator()(F x) const {
        if (!std::isfinite(x)) {
            std::string ret = std::isnan(x) ? std::string(plus_ ? "+" : "") + "nan"
                                            : std::string(x < 0 ? "-" : plus_ ? "+" : "") + "inf";
            const int width = pad_left_ + pad_right_ + 1;
            return std::string(std::max(0, width - static_cast<int>(ret.size())), ' ') + ret;
        }
        Parts p = parts_of<HalfDigits>(x, scientific_, plus_);
        // In scientific notation every value shows the same number of digits:
        // further true digits of x where its shortest form has fewer.
        if (scientific_ && static_cast<int>(p.frac.size()) < precision_)
            p = split_parts(chars(x, std::chars_format::scientific, precision_), plus_);
        std::string out(std::max(0, pad_left_ - static_cast<int>(p.int_part.size())), ' ');
        out += p.int_part;
        out += '.';
        if (scientific_) {
            out += p.frac;
            std::string digits = p.exp.substr(1);
            if (static_cast<int>(digits.size()) < exp_size_) digits.insert(0, exp_size_ - digits.size(), '0');
            out += 'e';
            out += p.exp[0];
            out += digits;
        } else {
            out += p.frac;
            out.append(std::max(0, pad_right_ - static_cast<int>(p.frac.size())), ' ');
        }
        return out;
    }

private:
    bool plus_;
    bool scientific_ = false;
    int pad_left_ = 0, pad_right_ = 0, precision_ = 0, exp_size_ = -1;
};

// A character (code point 0 to 255) as Python's repr shows a one-character
// string: quoted, with escapes for the quote, the backslash and every
// character that is not printable, UTF-8 otherwise.
std::string quoted_character(unsigned char code) {
    if (code == '\'') return "\"'\"";
    std::string body;
    switch (code) {
        case '\\': body = "\\\\"; break;
        case '\t': body = "\\t"; break;
        case '\n': body = "\\n"; break;
        case '\r': body = "\\r"; break;
        default: {
            const bool printable = (code >= 0x20 && code < 0x7F) || (code > 0xA0 && code != 0xAD);
            if (!printable) {
                constexpr char hex[] = "0123456789abcdef";
                body = {'\\', 'x', hex[code >> 4], hex[code & 0xF]};
            } else if (code < 0x80) {
                body = static_cast<char>(code);
            } else {
                body = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
            }
        }
    }
    return "'" + body + "'";
}

// The floating type whose values make up an element (double where there is none).
template <class T> struct floating_part { using type = std::conditional_t<std::is_floating_point_v<component_t<T>>, component_t<T>, double>; };
template <class F> struct floating_part<std::complex<F>> { using type = F; };

// Per element type: a formatter built from the shown values.
template <class T>
class ElementFormat {
public:
    explicit ElementFormat(const std::vector<T>& values) {
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, char>) {
        } else if constexpr (std::is_integral_v<T>) {
            for (T v : values) width_ = std::max(width_, std::to_string(v).size());
        } else if constexpr (std::is_floating_point_v<T>) {
            real_.emplace_back(values, false);
        } else if constexpr (is_half_v<T>) {
            std::vector<double> wide;
            for (Half v : values) wide.push_back(half_to_double(v));
            real_.emplace_back(wide, false);
        } else if constexpr (is_complex_v<T>) {
            using F = typename T::value_type;
            std::vector<F> re, im;
            for (const T& v : values) {
                re.push_back(v.real());
                im.push_back(v.imag());
            }
            real_.emplace_back(re, false);
            real_.emplace_back(im, true);
        } else {
            using C = component_t<T>;
            for (int j = 0; j < width_v<T>; ++j) {
                std::vector<C> column;
                for (const T& v : values) column.push_back(reinterpret_cast<const C*>(&v)[j]);
                real_.emplace_back(column, false);
            }
        }
    }

    std::string operator()(const T& v) const {
        if constexpr (std::is_same_v<T, bool>) {
            return v ? " True" : "False";
        } else if constexpr (std::is_same_v<T, char>) {
            return quoted_character(static_cast<unsigned char>(v));
        } else if constexpr (std::is_integral_v<T>) {
            const std::string s = std::to_string(v);
            return std::string(width_ - s.size(), ' ') + s;
        } else if constexpr (std::is_floating_point_v<T>) {
            return real_[0](v);
        } else if constexpr (is_half_v<T>) {
            return real_[0](half_to_double(v));
        } else if constexpr (is_complex_v<T>) {
            const std::string i = real_[1](v.imag());
            const auto end = i.find_last_not_of(' ') + 1;
            return real_[0](v.real()) + i.substr(0, end) + "j" + std::string(i.size() - end, ' ');
        } else {
            using C = component_t<T>;
            std::string s = "(";
            for (int j = 0; j < width_v<T>; ++j) {
                if (j) s += ", ";
                s += real_[j](reinterpret_cast<const C*>(&v)[j]);
            }
            return s + ")";
        }
    }

private:
    std::size_t width_ = 0;
    std::vector<FloatFormat<typename floating_part<T>::type, is_half_v<T>>> real_;
};

// The shown index positions along an axis of extent n.
std::vector<std::int64_t> shown(std::int64_t n, bool summarize, std::int64_t edge) {
    std::vector<std::int64_t> idx;
    if (summarize && 2 * edge < n) {
        for (std::int64_t i = 0; i < edge; ++i) idx.push_back(i);
        for (std::int64_t i = n - edge; i < n; ++i) idx.push_back(i);
    } else {
        for (std::int64_t i = 0; i < n; ++i) idx.push_back(i);
    }
    return idx;
}

// The length of UTF-8 text in characters (the lines are measured as Python measures text).
std::int64_t characters(const std::string& text) {
    return std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

template <class T>
class Writer {
public:
    Writer(const Operand& op, std::int64_t edge, std::int64_t indent)
        : op_(op), edge_(edge), summarize_(op.size() > kThreshold), prefix_(" " + std::string(indent, ' ')) {}

    std::string run() {
        std::vector<T> values;
        std::int64_t index[kMaxAxes] = {};
        collect(0, index, values);
        format_ = std::make_unique<ElementFormat<T>>(values);
        values_ = std::move(values);
        next_ = 0;
        return recurse(0, prefix_, kLineWidth);
    }

private:
    // Reads the shown elements in row-major order.
    void collect(std::int64_t axis, std::int64_t* index, std::vector<T>& out) const {
        if (axis == op_.ndim) {
            out.push_back(load<T>(element_address(op_, index)));
            return;
        }
        for (std::int64_t i : shown(op_.shape[axis], summarize_, edge_)) {
            index[axis] = i;
            collect(axis + 1, index, out);
        }
    }

    // Appends word to line, first starting a new line (at the hanging indent)
    // when it would not fit and a new line would help.
    static void extend_line(std::string& s, std::string& line, const std::string& word, std::int64_t width,
                            const std::string& hanging) {
        bool wrap = characters(line) + characters(word) > width;
        if (line.size() <= hanging.size()) wrap = false;
        if (wrap) {
            const auto end = line.find_last_not_of(' ');
            s += line.substr(0, end == std::string::npos ? 0 : end + 1) + "\n";
            line = hanging;
        }
        line += word;
    }

    std::string recurse(std::int64_t axis, const std::string& hanging, std::int64_t width) {
        if (axis == op_.ndim) return (*format_)(values_[next_++]);
        const std::string next_hanging = hanging + " ";
        const std::int64_t next_width = width - 1;
        const std::int64_t n = op_.shape[axis];
        const bool summary = summarize_ && 2 * edge_ < n;
        const std::size_t count = shown(n, summarize_, edge_).size();
        const std::int64_t leading = summary ? edge_ : 0;
        std::string s;
        const std::int64_t axes_left = op_.ndim - axis;
        if (axes_left == 1) {
            const std::int64_t elem_width = width - 1;
            std::string line = hanging;
            std::size_t k = 0;
            for (; k < static_cast<std::size_t>(leading); ++k) {
                extend_line(s, line, recurse(axis + 1, next_hanging, next_width), elem_width, hanging);
                line += ", ";
            }
            if (summary) {
                extend_line(s, line, "...", elem_width, hanging);
                line += ", ";
            }
            for (; k + 1 < count; ++k) {
                extend_line(s, line, recurse(axis + 1, next_hanging, next_width), elem_width, hanging);
                line += ", ";
            }
            extend_line(s, line, recurse(axis + 1, next_hanging, next_width), elem_width, hanging);
            s += line;
        } else {
            const std::string line_sep = "," + std::string(axes_left - 1, '\n');
            std::size_t k = 0;
            for (; k < static_cast<std::size_t>(leading); ++k)
                s += hanging + recurse(axis + 1, next_hanging, next_width) + line_sep;
            if (summary) s += hanging + "..." + line_sep;
            for (; k + 1 < count; ++k)
                s += hanging + recurse(axis + 1, next_hanging, next_width) + line_sep;
            s += hanging + recurse(axis + 1, next_hanging, next_width);
        }
        return "[" + s.substr(hanging.size()) + "]";
    }

    const Operand& op_;
    std::int64_t edge_;
    bool summarize_;
    std::string prefix_;
    std::unique_ptr<ElementFormat<T>> format_;
    std::vector<T> values_;
    std::size_t next_ = 0;
};

}  // namespace
}  // namespace engine

template <class L, class S>
template <class T>
void ArrayImpl<L, S>::repr_elements_of(std::ostringstream& out, std::int64_t indent, std::int64_t edge_items) const {
    const engine::Operand op = engine::describe(*this);
    if (op.size() == 0) {
        out << "[]";
        return;
    }
    out << engine::Writer<T>(op, edge_items, indent).run();
}

#define TAVREL_INSTANTIATE_REPR(e, T, name) \
    template void ArrayImpl<TavrelOffsetsPolicy, OwnerPolicy>::repr_elements_of<T>(std::ostringstream&, std::int64_t, std::int64_t) const; \
    template void ArrayImpl<TavrelOffsetsPolicy, RefPolicy>::repr_elements_of<T>(std::ostringstream&, std::int64_t, std::int64_t) const; \
    template void ArrayImpl<TavrelOffsetsPolicy, ViewPolicy>::repr_elements_of<T>(std::ostringstream&, std::int64_t, std::int64_t) const; \
    template void ArrayImpl<SOArrayPolicy, OwnerPolicy>::repr_elements_of<T>(std::ostringstream&, std::int64_t, std::int64_t) const; \
    template void ArrayImpl<SOArrayPolicy, RefPolicy>::repr_elements_of<T>(std::ostringstream&, std::int64_t, std::int64_t) const; \
    template void ArrayImpl<SOArrayPolicy, ViewPolicy>::repr_elements_of<T>(std::ostringstream&, std::int64_t, std::int64_t) const;
TAVREL_FOR_EACH_DTYPE(TAVREL_INSTANTIATE_REPR)
#undef TAVREL_INSTANTIATE_REPR

}  // namespace tavrel
