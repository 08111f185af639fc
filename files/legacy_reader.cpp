#include "files/legacy_reader.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "files/dxf_text.h"
#include "model/drawing.h"
#include "model/names.h"
#include "model/object.h"
#include "model/point.h"
#include "model/state.h"
#include "model/symbols.h"
#include "platform/long_work.h"
#include "platform/memory_budget.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "platform/text_file.h"
#include "render/draw_root.h"

namespace kes {

void LegacyView::set_view(double ox, double oy, double scale) {
    origin_x = ox;
    origin_y = oy;
    if (drawing) drawing->view_scale = scale;
}

namespace {

constexpr std::size_t kLineMax = text_limit(TextLimit::older_format_line);
constexpr std::size_t kHeaderLineMax = 149;
constexpr std::size_t kTextLineMax = 80;
constexpr std::size_t kFileNameMax = text_limit(TextLimit::older_format_file_name);  // characters

// A line of the file as the drawing keeps its texts: at most `max` characters, decoded as
// every reader of names decodes. A line is a C text: it ends at its first NUL.
std::string file_line(std::string_view raw, std::size_t max) { return decoded_line(raw.substr(0, raw.find('\0')), max); }

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A small sscanf under the C locale for the conversions the records use: "%s" and
// "%Ns" (a word of at most N characters), "%d" and "%lf". Blanks in the format match any
// run of white space. Returns the number of conversions stored.
class Scan {
public:
    explicit Scan(std::string_view in) : in_(in) {}

    int operator()(const char* fmt, std::initializer_list<void*> outs) {
        auto out = outs.begin();
        int n = 0;
        for (const char* f = fmt; *f;) {
            if (space(*f)) {
                skip();
                ++f;
                continue;
            }
            if (*f != '%') {
                if (pos_ >= in_.size() || in_[pos_] != *f) return n;
                ++pos_;
                ++f;
                continue;
            }
            ++f;
            std::size_t width = 0;
            while (*f >= '0' && *f <= '9') width = width * 10 + static_cast<std::size_t>(*f++ - '0');
            skip();
            if (pos_ >= in_.size() || out == outs.end()) return n;
            if (*f == 's') {
                ++f;
                std::size_t b = pos_;
                // The width counts characters, as every limit on a name does.
                for (std::size_t chars = 0; pos_ < in_.size() && !space(in_[pos_]) && (width == 0 || chars < width);
                     ++chars) {
                    std::size_t n = 1;
                    utf8_char_at(in_, pos_, n);
                    pos_ += n;
                }
                *static_cast<std::string*>(*out++) = std::string(in_.substr(b, pos_ - b));
            } else if (*f == 'd') {
                ++f;
                if (!scan_int(*static_cast<int*>(*out++))) return n;
            } else if (f[0] == 'l' && f[1] == 'f') {
                f += 2;
                if (!scan_double(*static_cast<double*>(*out++))) return n;
            } else {
                return n;
            }
            ++n;
        }
        return n;
    }

private:
    void skip() {
        while (pos_ < in_.size() && space(in_[pos_])) ++pos_;
    }
    bool scan_int(int& v) {
        std::size_t p = pos_;
        bool neg = false;
        if (p < in_.size() && (in_[p] == '+' || in_[p] == '-')) neg = in_[p++] == '-';
        long long acc = 0;
        std::size_t digits = 0;
        while (p < in_.size() && in_[p] >= '0' && in_[p] <= '9') {
            if (acc < INT_MAX) acc = acc * 10 + (in_[p] - '0');
            ++p;
            ++digits;
        }
        if (digits == 0) return false;
        if (acc > INT_MAX) acc = INT_MAX;
        v = static_cast<int>(neg ? -acc : acc);
        pos_ = p;
        return true;
    }
    bool scan_double(double& v) {
        std::size_t p = pos_;
        bool neg = false;
        if (p < in_.size() && (in_[p] == '+' || in_[p] == '-')) neg = in_[p++] == '-';
        // Only digits and a point may start the number: no "inf" or "nan" in a drawing.
        if (p >= in_.size() || !((in_[p] >= '0' && in_[p] <= '9') || in_[p] == '.')) return false;
        double x = 0.0;
        auto r = std::from_chars(in_.data() + p, in_.data() + in_.size(), x);
        if (r.ec != std::errc() || !std::isfinite(x)) return false;
        v = neg ? -x : x;
        pos_ = static_cast<std::size_t>(r.ptr - in_.data());
        return true;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
};

// From the seventh character: blanks, three more fields, and the rest of the line.
std::string text_part(std::string_view line) {
    if (line.size() <= 6) return {};
    std::size_t p = 6;
    auto blanks = [&] {
        while (p < line.size() && space(line[p])) ++p;
    };
    blanks();
    for (int i = 0; i < 3; ++i) {
        while (p < line.size() && !space(line[p])) ++p;
        blanks();
    }
    std::string t(line.substr(p));
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
    return t;
}

// The names of a file's B records, upper-cased.
BudgetSet<std::string> symbol_names_of(std::string_view text) {
    BudgetSet<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = file_line(text.substr(at, end - at), kLineMax);
        at = end + 1;
        std::string word, name;
        if (Scan(line)("%7s %79s", {&word, &name}) == 2 && word[0] == 'B') names.insert(to_upper(name));
    }
    return names;
}

// A failed allocation, its "Out of memory" already shown: the read stops and fails.
struct MemoryShort {};

// Unlinks an object from a definition's chain, keeping its last object right.
void take_out_of_symbol(block* def, object* obj) {
    std::vector<object*> rest;
    bool found = false;
    for (object* p = def->first_object; p; p = p->next()) {
        if (p == obj) found = true;
        else rest.push_back(p);
    }
    if (!found) return;
    def->first_object = def->last_object = nullptr;
    for (object* p : rest) def->append(p);
}

class LegacyReader {
public:
    LegacyReader(Drawing& d, LegacyView& v, std::string text, BudgetSet<std::string> names)
        : d_(d), v_(v), r_(d.reporter), file_names_(std::move(names)), lines_(std::move(text)) {}

    bool run();
    // Definitions of the drawing that a B record emptied and refilled.
    std::vector<block*> overwritten;
    // References to a symbol defined later name it as its B record does: they take the
    // name it was kept under.
    void rename_pending();

private:
    bool next(std::string& line, std::size_t max) {
        if (!lines_.next(line)) return false;
        if ((lines_.line_number() & 4095) == 0) check_stop(lines_.position(), lines_.size());
        // The rest of an overlong line is dropped, never read as a record of its own.
        line = file_line(line, max);
        return true;
    }
    bool not_understood(const std::string& line) {
        print_prompt(r_, "Load error, couldn't understand: %s", keep_chars(line, 79).c_str());
        r_.show_message("Warning: File load error.");
        return false;
    }
    // One record; false ends the reading with a failure, `done` with success.
    bool record(const std::string& line, bool& done);
    bool object_record(const std::string& line, bool in_symbol);
    bool point_record(const std::string& line, object* o, bool text_point);
    bool insert_record(const std::string& line, bool in_symbol);
    bool text_record(const std::string& line);
    bool symbol_text_record(const std::string& line);
    // Destroys an insertion object that got no insertion record; false.
    bool drop_pending_insert();
    // The same without a message of its own: the record that failed told why.
    void discard_pending_insert();
    // True when an insertion of `def` would draw `owner` within itself.
    bool would_contain(const block* def, const block* owner) const;

    Drawing& d_;
    LegacyView& v_;
    Reporter& r_;
    // The names the file gives its symbols, upper-cased.
    BudgetSet<std::string> file_names_;
    LineReader lines_;
    object* current_ = nullptr;
    block* current_owner_ = nullptr;  // the definition that holds the current object, if any
    block* symbol_ = nullptr;
    int symbols_begun_ = 0;
    int symbol_objects_ = 0;
    int expected_symbols_ = -1;  // no N record yet
    object* pending_insert_ = nullptr;  // an O or S record of an insertion, waiting for its I or R record
    block* pending_owner_ = nullptr;    // the definition that holds it, for an S record
    std::string pending_line_;
    // The symbols kept under another name than the file gives them: upper-cased file name
    // to the kept name.
    std::unordered_map<std::string, std::string> renamed_;
    std::unordered_map<std::string, int> next_suffix_;
    std::string kept_name(const std::string& name) const;
};

bool LegacyReader::run() {
    std::string line;
    std::string word;
    if (!next(line, kHeaderLineMax) || Scan(line)("%s", {&word}) != 1 || (word != "Gownline" && word != "Kestrune")) {
        r_.refuse("Error: Unrecognized file type.  Is it from another program?");
        return false;
    }
    double ox = 0, oy = 0, scale = 0;
    if (!next(line, kHeaderLineMax) || Scan(line)("%6s %lf %lf %lf", {&word, &ox, &oy, &scale}) != 4)
        return not_understood(line);
    v_.set_view(ox, oy, scale > 0.0 ? scale : 1.0);
    for (;;) {
        if (!next(line, kLineMax)) return !pending_insert_ || drop_pending_insert();
        bool done = false;
        if (!record(line, done)) {
            // A failed read may still be shown: never with an insertion that has no record.
            if (pending_insert_) discard_pending_insert();
            return false;
        }
        if (done) return true;
    }
}

bool LegacyReader::drop_pending_insert() {
    print_prompt(r_, "Load Error: Bad object input line=%s ", keep_chars(pending_line_, 79).c_str());
    discard_pending_insert();
    return false;
}

void LegacyReader::discard_pending_insert() {
    if (current_ == pending_insert_) {
        current_ = nullptr;
        current_owner_ = nullptr;
    }
    if (pending_owner_) take_out_of_symbol(pending_owner_, pending_insert_);
    destroy_object(d_, pending_insert_);
    pending_insert_ = nullptr;
    pending_owner_ = nullptr;
}

bool LegacyReader::would_contain(const block* def, const block* owner) const {
    // References still held by name count as the definitions of those names will.
    return symbol_contains(def, owner, [this](const object* o) -> const block* {
        const instance_data* rec = o->kind() == kKindInsert ? o->data()->insertion() : nullptr;
        if (!rec) return nullptr;
        return rec->definition ? rec->definition : find_symbol_def(d_, kept_name(rec->pending_name));
    });
}

std::string LegacyReader::kept_name(const std::string& name) const {
    std::string up = to_upper(name);
    auto it = renamed_.find(up);
    return it == renamed_.end() ? up : it->second;
}

void LegacyReader::rename_pending() {
    for (block* b = d_.first_symbol; b; b = b->next)
        for (object* o = b->first_object; o; o = o->next())
            if (instance_data* rec = o->kind() == kKindInsert ? o->data()->insertion() : nullptr;
                rec && !rec->definition && !rec->pending_name.empty())
                rec->pending_name = kept_name(rec->pending_name);
}

bool LegacyReader::record(const std::string& line, bool& done) {
    std::string word;
    const bool blank = Scan(line)("%s", {&word}) != 1;
    // An insertion object is nothing without its I record, which comes before the next
    // object or the end.
    if (pending_insert_ && (blank || std::string_view("OSB#").find(word[0]) != std::string_view::npos))
        return drop_pending_insert();
    if (blank) {
        done = true;  // a blank line ends the drawing
        return true;
    }
    ProgramState& s = d_.state;
    switch (word[0]) {
    case '/':
    case 'C':
    case 'M':
    case 'm':
    case 'i':
    case 'n':
        return true;
    case '#':
        done = true;
        return true;
    case 'A': {
        double size = 0, angle = 0;
        if (Scan(line)("%11s %lf %lf", {&word, &size, &angle}) != 3) return not_understood(line);
        keep_setting(s.settings, &Settings::text_size, size);
        keep_setting(s.settings, &Settings::text_angle, angle);
        return true;
    }
    case 'N': {
        int n = 0;
        if (Scan(line)("%6s %d", {&word, &n}) != 2) return not_understood(line);
        expected_symbols_ = n;
        return true;
    }
    case 'B': {
        std::string name;
        if (Scan(line)("%7s %79s", {&word, &name}) != 2) {
            r_.show_prompt("Bad symbol description ");
            return false;
        }
        if (expected_symbols_ < 0) {
            r_.show_error("Load: number of symbols is unknown.");
            return false;
        }
        if (++symbols_begun_ > expected_symbols_) {
            print_prompt(r_, "Load error: too many symbols, expected %d.", expected_symbols_);
            r_.show_error("Load error: too many symbols");
        }
        // The name as the definition keeps it and the file's insertions find it by. One it
        // would refuse gets a letter in front, and a name of its own: an unnamed definition
        // could not be saved or inserted.
        const std::string raw = to_upper(name);
        if (auto known = renamed_.find(raw); known != renamed_.end()) {
            name = known->second;
        } else {
            name = clean_name(raw);
            if (name.empty() || !begins_with_letter(name)) name = "A" + name;
            // A cleaned name takes no symbol's name, nor one the file gives a symbol further on.
            if (name != raw) {
                name = free_suffixed_name(name, next_suffix_[name], [&](const std::string& w) {
                    return find_symbol_def(d_, w) || file_names_.count(w);
                });
                renamed_.emplace(raw, name);
            }
        }
        if (block* old = find_symbol_def(d_, name)) {
            print_prompt(r_, "Duplicate symbol %s overwritten", keep_chars(name, 79).c_str());
            r_.show_error("Duplicate symbol overwritten");
            // Its objects go: none of them may stay current.
            if (current_owner_ == old) {
                current_ = nullptr;
                current_owner_ = nullptr;
            }
            clear_symbol_def(old);
            overwritten.push_back(old);
            symbol_ = old;
        } else {
            symbol_ = new_symbol_def(d_);
            if (!symbol_) throw MemoryShort{};
            symbol_->set_name(name, r_);
        }
        symbol_objects_ = 0;
        return true;
    }
    case 'L': {
        int n = 0, colour = 0, on = 0;
        std::string name;
        if (Scan(line)("%6s %d %s %d %d", {&word, &n, &name, &colour, &on}) != 5) return not_understood(line);
        if (n < 0 || n >= kLayerCount) {
            print_prompt(r_, "Bad layer number %d (max=%d)", n, kLayerCount - 1);
            return true;
        }
        layer_record& l = s.global.layers[static_cast<std::size_t>(n)];
        l.number = n;
        l.set_name(name);
        l.colour = colour;
        l.on = on;
        if (s.listener) s.listener->layers_changed();
        return true;
    }
    case 'O':
        return object_record(line, false);
    case 'S':
        return object_record(line, true);
    case 'P':
    case 'X':
        if (!current_) {
            r_.show_prompt("Load Error: Can't add another point");
            return false;
        }
        return point_record(line, current_, false);
    case 'G': {
        int unused = 0;
        double dx = 0, dy = 0;
        if (!current_ || !current_->last_point()) return not_understood(line);
        if (Scan(line)("%s %d %lf %lf", {&word, &unused, &dx, &dy}) != 4) return not_understood(line);
        if (!current_->last_point()->data->new_arrow(dx, dy, text_part(line), r_)) return not_understood(line);
        return true;
    }
    case 'I':
        if (!current_) return not_understood(line);
        if (!insert_record(line, false)) {
            // Its own message has been shown; the insertion without a record goes.
            return false;
        }
        return true;
    case 'R':
        return insert_record(line, true);
    case 'T':
        if (!current_) {
            print_prompt(r_, "Load Error: Text without an object %s.", keep_chars(line, 79).c_str());
            return false;
        }
        return text_record(line);
    case 'W':
        return symbol_text_record(line);
    case 'V': {
        std::string name;
        int i = 0;
        double x = 0;
        if (Scan(line)("%s %s %d %lf", {&word, &name, &i, &x}) != 4) return not_understood(line);
        if (!set_view_variable(v_, name, i, x)) return not_understood(line);
        return true;
    }
    default:
        return not_understood(line);
    }
}

bool LegacyReader::object_record(const std::string& line, bool in_symbol) {
    std::string word, name;
    int kind = 0, colour = 0, layer = 0, value = 0, pattern = 0, type = 0;
    int n = Scan(line)("%7s %d %d %d %d %d %d %79s", {&word, &kind, &colour, &layer, &value, &pattern, &type, &name});
    if (n != 8) {
        type = 0;
        n = Scan(line)("%7s %d %d %d %d %d %79s", {&word, &kind, &colour, &layer, &value, &pattern, &name});
    }
    // A kind the renderer does not know would fail on every repaint.
    const bool known = kind == kKindOutline || kind == kKindInsert || kind == kKindDimension || kind == kKindText;
    const bool readable = (n == 7 || n == 8) && known;
    object* o = readable ? create_object(d_, name, kind, colour, layer, value, pattern, type, 'P') : nullptr;
    if (readable && !o) throw MemoryShort{};
    if (!o) {
        print_prompt(r_, "Load Error: Bad object input line=%s ", keep_chars(line, 79).c_str());
        if (in_symbol) r_.show_prompt("Cannot read subobject ");
        return false;
    }
    current_ = o;
    current_owner_ = nullptr;
    if (in_symbol) {
        if (!move_object_to_symbol(d_, symbol_, o)) {
            destroy_object(d_, o);
            current_ = nullptr;
            return false;
        }
        current_ = symbol_->last_object;
        current_owner_ = symbol_;
        ++symbol_objects_;
    }
    // An insertion is nothing without its I or R record.
    if (kind == kKindInsert) {
        pending_insert_ = current_;
        pending_owner_ = current_owner_;
        pending_line_ = line;
    }
    return true;
}

bool LegacyReader::point_record(const std::string& line, object* o, bool text_point) {
    std::string word;
    double x = 0, y = 0;
    int kind = 0;
    const int n = Scan(line)("%6s %lf %lf %d", {&word, &x, &y, &kind});
    if (n != 4) {
        if (text_point) {
            r_.show_prompt("Load Error: Bad point");
            if (n >= 2) append_prompt_text(r_, " = %s %f %f...", keep_chars(word, 6).c_str(), x, y);
        } else {
            r_.show_prompt("Load Error reading point");
            if (n >= 3) append_prompt_text(r_, "%f, %f", x, y);
        }
        return false;
    }
    if (!add_point(o, x, y, static_cast<char>(kind))) {
        r_.show_prompt("Load Error: Can't add another point");
        return false;
    }
    // An insertion's point is its insertion point, whatever the file called it.
    if (o->kind() == kKindInsert) o->first_point()->data->set_kind(kPointInsert);
    return true;
}

bool LegacyReader::insert_record(const std::string& line, bool in_symbol) {
    std::string word, name;
    double rot = 0, sx = 0, sy = 0;
    const int n = Scan(line)("%7s %lf %lf %lf %79s", {&word, &rot, &sx, &sy, &name});
    if (n != 5) {
        r_.show_prompt(in_symbol ? "Bad symbol reference" : "Bad symbol reference ");
        if (n >= (in_symbol ? 3 : 2)) append_prompt_text(r_, " %7s %f %f...", word.c_str(), rot, sx);
        r_.show_error(in_symbol ? "Bad symbol reference" : "Bad symbol reference ");
        return false;
    }
    auto rec = std::make_unique<instance_data>();
    rec->rotation = rot;
    rec->scale_x = sx;
    rec->scale_y = sy;
    object* target = current_;
    block* owner = current_owner_;
    if (!in_symbol) {
        rec->definition = find_symbol_def(d_, kept_name(name));
        if (!rec->definition) {
            print_prompt(r_, "Bad block reference %s", keep_chars(line, 79).c_str());
            r_.show_error("Bad block reference");
            return false;
        }
    } else {
        if (!symbol_ || !symbol_->last_object) return true;
        target = symbol_->last_object;
        owner = symbol_;
        name = kept_name(name);
        rec->definition = find_symbol_def(d_, name);
        if (!rec->definition) {
            print_prompt(r_, "Reference to sub-symbol %s", keep_chars(name, 79).c_str());
            rec->pending_name = name;
        }
    }
    if (would_contain(rec->definition, owner)) {
        // Its insertion would draw itself without end: the member is not made.
        if (target == pending_insert_) {
            discard_pending_insert();
        } else {
            if (current_ == target) {
                current_ = nullptr;
                current_owner_ = nullptr;
            }
            take_out_of_symbol(owner, target);
            destroy_object(d_, target);
        }
        r_.show_error("A symbol can't contain itself!");
        return not_understood(line);
    }
    target->data()->set_insertion(std::move(rec));
    if (target == pending_insert_) {
        pending_insert_ = nullptr;
        pending_owner_ = nullptr;
    }
    return true;
}

bool LegacyReader::text_record(const std::string& line) {
    std::string word, rest;
    double angle = 0, height = 0, size2 = 0;
    const int n = Scan(line)("%6s %lf %lf %lf %s", {&word, &angle, &height, &size2, &rest});
    if (n != 5) {
        r_.show_prompt("Load Error: Bad text input line");
        if (n >= 2) append_prompt_text(r_, " = %s %f %f...", keep_chars(word, 6).c_str(), angle, height);
        return false;
    }
    if (current_->class_letter() != kClassText && !current_->change_class(kClassText)) throw MemoryShort{};
    generic_object* g = current_->data();
    g->set_text(text_part(line));
    g->set_angle(angle);
    g->set_height(height);
    g->set_size2(size2);
    std::string font_line, font;
    if (next(font_line, kTextLineMax) && Scan(font_line)("%7s%s", {&word, &font}) == 2) g->set_font(to_upper(font));
    else r_.show_prompt("Bad font for text.");
    std::string point_line;
    const bool have = next(point_line, kTextLineMax);
    if (!have) r_.show_prompt("Load Error: Bad point");
    if (!have || !point_record(point_line, current_, true)) {
        print_prompt(r_, "Unable to load text \"%s\"", keep_chars(std::string(g->text()), 40).c_str());
        // The text may be a member of the current symbol: its chain lets go of it first.
        if (current_owner_) take_out_of_symbol(current_owner_, current_);
        if (current_ == pending_insert_) pending_insert_ = nullptr;
        destroy_object(d_, current_);
        current_ = nullptr;
        current_owner_ = nullptr;
        return false;
    }
    return true;
}

bool LegacyReader::symbol_text_record(const std::string& line) {
    std::string word, rest;
    if (!symbol_ || !symbol_->last_object) {
        print_prompt(r_, "Load Error: Text without an object: %s", keep_chars(line, 79).c_str());
        return false;
    }
    double angle = 0, height = 0, size2 = 0;
    const int n = Scan(line)("%6s %lf %lf %lf %s", {&word, &angle, &height, &size2, &rest});
    if (n != 5) {
        r_.show_prompt("Load Error: Bad text input line");
        if (n >= 3) append_prompt_text(r_, "=%s %f %f...", keep_chars(word, 6).c_str(), angle, height);
        return false;
    }
    object* o = symbol_->last_object;
    if (o->class_letter() != kClassText && !o->change_class(kClassText)) throw MemoryShort{};
    generic_object* g = o->data();
    g->set_text(text_part(line));
    g->set_angle(angle);
    g->set_height(height);
    g->set_size2(size2);
    std::string font_line, font;
    if (!next(font_line, kTextLineMax) || Scan(font_line)("%7s%s", {&word, &font}) != 2) {
        r_.show_prompt("Bad font.");
        return false;
    }
    g->set_font(to_upper(font));
    return true;
}

}  // namespace

object* create_object(Drawing& d, std::string_view name, int kind, int colour, int layer, int, int pattern,
                      int line_type, char class_letter) {
    object* o = append_new_object(d, class_letter);
    if (!o) return nullptr;
    generic_object* g = o->data();
    g->set_name(name, d.reporter);
    g->set_kind(static_cast<char>(kind));
    g->set_colour(colour);
    g->set_layer(layer >= -1 && layer < kLayerCount ? layer : 0);
    if (kind == kKindDimension) {
        g->set_dimension_type(pattern);
        g->set_fill_pattern(0);
    } else {
        g->set_fill_pattern(pattern);
        g->set_dimension_type(0);
    }
    g->set_line_type(line_type);
    return o;
}

int move_object_to_symbol(Drawing& d, block* def, object* obj) {
    if (!def || !obj || !in_object_list(d, obj)) {
        system_error(d.reporter, "load", __LINE__);
        return 0;
    }
    unlink_object(d, obj);
    def->append(obj);
    return 1;
}

int set_view_variable(LegacyView& view, std::string_view name, int integer, double number) {
    if (name.empty()) return 0;
    OutputValues* out = view.output();
    if (name == "GRIDON") view.set_grid(integer != 0);
    else if (name == "PRINTORIGINX" && out) out->print_origin_x = number;
    else if (name == "PRINTORIGINY" && out) out->print_origin_y = number;
    else if (name == "PRINTSCALE" && out) out->preview_zoom = number;
    return 1;
}

namespace {

int read_legacy(Drawing& d, LegacyView& view, std::string text, const std::string& file);

// Insertions inside definitions that name a symbol the file never defines would show
// nothing and could not be saved: they go, each told as a bad reference. False when any went.
bool drop_unresolved_members(Drawing& d) {
    bool none = true;
    for (block* b = d.first_symbol; b; b = b->next) {
        object* o = b->first_object;
        b->first_object = b->last_object = nullptr;
        while (o) {
            object* next = o->next();
            const instance_data* rec = o->kind() == kKindInsert ? o->data()->insertion() : nullptr;
            if (rec && !rec->definition) {
                print_prompt(d.reporter, "Bad block reference %s", keep_chars(rec->pending_name, 79).c_str());
                d.reporter.show_error("Bad block reference");
                destroy_object(d, o);
                none = false;
            } else {
                b->append(o);
            }
            o = next;
        }
    }
    return none;
}

}  // namespace

int read_legacy_drawing(Drawing& d, LegacyView& view, const std::filesystem::path& file) {
    Reporter& r = d.reporter;
    const std::string name = file.string();
    if (char_count(name) > kFileNameMax) {
        r.refuse("Bad file name.");
        return 0;
    }
    d.modified = false;
    r.cursor_busy();
    std::error_code ec;
    std::optional<std::string> text;
    int err = 0;
    if (std::filesystem::is_regular_file(file, ec)) text = read_file(file, memory_budget().headroom(), &err);
    if (!text && err == EFBIG) {
        out_of_memory(r);
        r.cursor_normal();
        return 0;
    }
    if (!text) {
        refuse_prompt(r, "Error -- can't open file %s", name.c_str());
        r.cursor_normal();
        return 0;
    }
    print_prompt(r, "Reading file %s", name.c_str());
    MemoryCharge held(text->size());
    return read_legacy(d, view, std::move(*text), name);
}

int read_legacy_text(Drawing& d, LegacyView& view, std::string text) {
    return read_legacy(d, view, std::move(text), "(text)");
}

namespace {

int read_legacy(Drawing& d, LegacyView& view, std::string text, const std::string& file) {
    Reporter& r = d.reporter;
    object* last_object = d.last_object;
    block* last_symbol = d.last_symbol;
    if (!view.drawing) view.drawing = &d;
    // A Ctrl-Z ends the file, as it did in the DOS text files this format comes from, and a
    // byte-order mark before the header is no part of it.
    if (const std::size_t eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
    if (without_bom(text).size() != text.size()) text.erase(0, 3);
    BudgetSet<std::string> names;
    try {
        names = symbol_names_of(text);
    } catch (const std::bad_alloc&) {
        out_of_memory(r);
        r.cursor_normal();
        return 0;
    }
    LegacyReader reader(d, view, std::move(text), std::move(names));
    // Everything this read added goes again; a refilled old definition could refer to
    // one of the new ones, so it is emptied as well.
    auto drop_read = [&] {
        for (block* b : reader.overwritten) clear_symbol_def(b);
        while (object* o = last_object ? last_object->next() : d.first_object) destroy_object(d, o);
        while (block* b = last_symbol ? last_symbol->next : d.first_symbol) free_symbol_def(d, b);
    };
    bool ok = false, short_of_memory = false, told = false;
    try {
        ok = reader.run();
    } catch (const std::bad_alloc&) {
        short_of_memory = true;
    } catch (const MemoryShort&) {
        short_of_memory = told = true;
    } catch (const RunStopped&) {
        drop_read();
        r.cursor_normal();
        throw;
    }
    if (short_of_memory) {
        if (!told) out_of_memory(r);
        drop_read();
        r.cursor_normal();
        return 0;
    }
    reader.rename_pending();
    fix_symbol_refs(d);
    if (!drop_unresolved_members(d)) ok = false;
    r.cursor_normal();
    // The definitions kept are as the symbol built-in makes them when the saved drawing
    // is opened again, each after those it inserts.
    auto keep_read = [&] {
        for (block* b = last_symbol ? last_symbol->next : d.first_symbol; b; b = b->next)
            name_symbol_members(d, b, b->get_name());
        for (block* b : reader.overwritten) name_symbol_members(d, b, b->get_name());
        order_symbols_by_use(d);
    };
    // Symbols whose insertions would draw more than anyone could wait for are not kept,
    // whatever the user would answer.
    const bool too_many = !symbols_within_bound(d);
    if (ok && !too_many) {
        keep_read();
        return 1;
    }
    if (too_many) {
        refuse_prompt(r, "Error -- can't read file %s: too many objects", file.c_str());
    } else if (r.ask_yes_no("File error.  Display anyway?")) {
        r.refuse("Warning: file only partially loaded.");
        keep_read();
        return 0;
    }
    drop_read();
    return 0;
}

}  // namespace

}  // namespace kes
