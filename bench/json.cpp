/*
 * Reads JSON text by recursive descent. parse_json builds a Parser over the text, asks it for one
 * value, and then requires nothing but whitespace after it. value() looks at the first non-space
 * character and passes the work to object, array, string, the three words or number; object and
 * array call value again one level deeper. The parser holds only the text and a cursor that every
 * step moves forward. It keeps the first failure message, and the place where the cursor stopped
 * becomes the offset in the message. Results go into Json nodes that start out default, so false
 * and null set only what differs from the default.
 */
#include "bench/json.h"

#include <cctype>
#include <charconv>

namespace kes::bench {

// The pointer points into `members`, so it stays valid only while this node lives and that member
// is not replaced.
const Json* Json::get(const std::string& key) const {
    if (kind != Kind::object) return nullptr;
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view t) : t_(t) {}

    // The root is depth 0 and each container adds one for its members, so any value more than 200
    // containers deep is refused, even a number.
    bool value(Json& out, int depth) {
        if (depth > 200) return fail("nesting too deep");
        skip();
        if (i_ >= t_.size()) return fail("unexpected end");
        char c = t_[i_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.kind = Json::Kind::string;
            return string(out.text);
        }
        // A word is matched as a prefix, so "truex" reads as true, and the leftover x is refused
        // by whichever caller looks next.
        if (word("true")) {
            out.kind = Json::Kind::boolean;
            out.flag = true;
            return true;
        }
        if (word("false")) {
            out.kind = Json::Kind::boolean;
            return true;
        }
        // Null needs no step because `out` is always a fresh node here: the root, a new array item
        // or a new member value.
        if (word("null")) return true;
        return number(out);
    }
    bool at_end() {
        skip();
        return i_ == t_.size();
    }
    std::string error;
    std::size_t pos() const { return i_; }

private:
    // Only the first message is kept; it is the innermost and most precise one.
    bool fail(const char* what) {
        if (error.empty()) error = what;
        return false;
    }
    void skip() {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
    }
    bool word(std::string_view w) {
        if (t_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    // std::from_chars reads without the locale and moves the cursor past exactly the characters it
    // used. Any character that cannot start a number ends up here and reports "bad value", for
    // example the bracket in "[1,]".
    bool number(Json& out) {
        const char* b = t_.data() + i_;
        const char* e = t_.data() + t_.size();
        if (b != e && *b == '+') return fail("bad number");
        auto [p, ec] = std::from_chars(b, e, out.number);
        if (ec != std::errc()) return fail("bad value");
        out.kind = Json::Kind::number;
        i_ += static_cast<std::size_t>(p - b);
        return true;
    }
    // The cursor is on the opening quote when this is called. A backslash as the last character
    // drops out of the loop and reports "unterminated string".
    bool string(std::string& out) {
        ++i_;  // opening quote
        while (i_ < t_.size()) {
            char c = t_[i_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= t_.size()) break;
            char esc = t_[i_++];
            switch (esc) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u':
                    // Names in the instance files are plain ASCII; keep the escape as text.
                    out += "\\u";
                    break;
                default: out += esc; break;
            }
        }
        return fail("unterminated string");
    }
    bool array(Json& out, int depth) {
        out.kind = Json::Kind::array;
        ++i_;
        skip();
        if (i_ < t_.size() && t_[i_] == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1)) return false;
            skip();
            if (i_ < t_.size() && t_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < t_.size() && t_[i_] == ']') {
                ++i_;
                return true;
            }
            return fail("expected , or ]");
        }
    }
    // Members go into a std::map, so the input order is lost, and a repeated name keeps its last
    // value. A trailing comma as in {"a":1,} reports "expected a member name".
    bool object(Json& out, int depth) {
        out.kind = Json::Kind::object;
        ++i_;
        skip();
        if (i_ < t_.size() && t_[i_] == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            skip();
            if (i_ >= t_.size() || t_[i_] != '"') return fail("expected a member name");
            std::string key;
            if (!string(key)) return false;
            skip();
            if (i_ >= t_.size() || t_[i_] != ':') return fail("expected :");
            ++i_;
            Json v;
            if (!value(v, depth + 1)) return false;
            out.members[key] = std::move(v);
            skip();
            if (i_ < t_.size() && t_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < t_.size() && t_[i_] == '}') {
                ++i_;
                return true;
            }
            return fail("expected , or }");
        }
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

}  // namespace

// For example, "[1 2]" fails with "expected , or ] at offset 3", and "1 x" fails with "trailing
// text at offset 2".
std::optional<Json> parse_json(std::string_view text, std::string& error) {
    Parser p(text);
    Json root;
    if (!p.value(root, 0) || !p.at_end()) {
        error = (p.error.empty() ? std::string("trailing text") : p.error) + " at offset " + std::to_string(p.pos());
        return std::nullopt;
    }
    return root;
}

}  // namespace kes::bench
