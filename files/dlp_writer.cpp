/*
 * Builds the ".dlp" export text from a drawing. prepare pairs each object with a temporary copy
 * when the object is an open outline; each copy's points map back to the drawing's points. text
 * then renames shared point names, rotates each outline to its start point, writes one Point block
 * per point and then one Draw block per object. prepare must return true before text is called,
 * and the destructor destroys the copies.
 */
#include "files/dlp_writer.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "files/file_output.h"
#include "model/drawing.h"
#include "model/object.h"
#include "model/outline_tools.h"
#include "model/point.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/reporting.h"
#include "platform/text_file.h"

namespace kes {

namespace {

bool named(const point* p, std::string_view n) { return iequals(p->data->name(), n); }

bool is_open(const object* o) {
    for (const point* p = o->first_point(); p; p = p->next)
        if (p->kind() == kPointOpen) return true;
    return false;
}

// One object as the export sees it: closed outlines are the drawing's own, open ones a
// rotated copy whose points remember the drawing's points they came from.
struct ExportObject {
    object* source = nullptr;
    object* copy = nullptr;
    std::unordered_map<const point*, point*> to_source;
    // Open outlines are read through their copy, so rotating and renaming them never reorders the
    // drawing's own points.
    object* obj() const { return copy ? copy : source; }
};

class DlpExport {
public:
    explicit DlpExport(Drawing& d) : d_(d) {}
    ~DlpExport() {
        for (ExportObject& e : objects_)
            if (e.copy) destroy_object(d_, e.copy);
    }
    DlpExport(const DlpExport&) = delete;
    DlpExport& operator=(const DlpExport&) = delete;

    bool prepare();
    std::string text();

private:
    static std::string key(const point* p) { return to_upper(p->data->get_name()); }
    void rename(ExportObject& e, point* p, const std::string& name);
    void make_point_names_unique();
    void point_block(std::string_view name, std::string_view from, double dx, double dy, bool start);
    void line(std::string_view a, std::string_view b = {}) {
        out_ += a;
        out_ += b;
        out_ += "\r\n";
    }

    Drawing& d_;
    std::vector<ExportObject> objects_;
    std::unordered_map<std::string, int> names_;  // upper-cased name: points that carry it
    std::string out_;
};

bool DlpExport::prepare() {
    for (object* o = d_.first_object; o; o = o->next()) {
        ExportObject e;
        e.source = o;
        if (is_open(o)) {
            // Rotating an open outline would move its gap: the drawing keeps its shape.
            e.copy = alloc_object(d_, o->class_letter());
            if (!e.copy || !e.copy->copy_from(*o)) return false;
            // Pairs the copy's points with the source's in chain order, stopping at the end of the
            // shorter chain.
            for (point *p = e.copy->first_point(), *q = o->first_point(); p && q; p = p->next, q = q->next)
                e.to_source[p] = q;
        }
        objects_.push_back(std::move(e));
    }
    return true;
}

void DlpExport::rename(ExportObject& e, point* p, const std::string& name) {
    // Keeps names_ counting the new name instead of the old one: with two points named "A",
    // renaming one to "P0" leaves A at 1 and P0 at 1.
    --names_[key(p)];
    p->data->set_name(name, d_.reporter);
    // A copy's point passes its new name back to the drawing's point it came from.
    if (e.copy) e.to_source[p]->data->set_name(name, d_.reporter);
    ++names_[key(p)];
}

void DlpExport::make_point_names_unique() {
    for (const ExportObject& e : objects_)
        for (const point* p = e.obj()->first_point(); p; p = p->next) ++names_[key(p)];
    int counter = 0;
    for (ExportObject& e : objects_) {
        // The outline is rotated before its names are checked, so the renaming runs in the
        // exported order.
        rotate_to_start(e.obj());
        for (point* p = e.obj()->first_point(); p; p = p->next)
            while (names_[key(p)] > 1) rename(e, p, "P" + std::to_string(counter++));
    }
}

void DlpExport::point_block(std::string_view name, std::string_view from, double dx, double dy, bool start) {
    line("Point");
    line("Name::", name);
    line("From::", from);
    line("FromEnd::Start");
    line("ToEnd::Start");
    line("XOff::", format_general(dx));
    line("XScale::1");
    line("YOff::", format_general(dy));
    line("YScale::1");
    line("XVar::(None)");
    line("YVar::(None)");
    line(start ? "Method::Start" : "Method::Cord");
    line("Vis::1.000000");
    line("End");
}

std::string DlpExport::text() {
    make_point_names_unique();
    point_block("Start", "Start", 0, 0, true);
    std::string from = "Start";
    const point* prev = nullptr;
    // A point named "start" in any case is exported with its object's name before it: object "Box"
    // and point "start" give "Boxstart".
    auto exported = [](const object* o, const point* p) {
        std::string n = p->data->get_name();
        return to_upper(n) == "START" ? o->data()->get_name() + n : n;
    };
    for (const ExportObject& e : objects_) {
        const object* o = e.obj();
        for (const point* p = o->first_point(); p; p = p->next) {
            const std::string name = exported(o, p);
            // A start point begins again from Start at offset 0. Every other point is measured
            // from the previous exported point, across objects too: previous (2,3) and point (5,1)
            // give offsets 3 and -2.
            if (to_upper(p->data->get_name()) == "START") point_block(name, "Start", 0, 0, true);
            else if (prev) point_block(name, from, p->x() - prev->x(), p->y() - prev->y(), false);
            else point_block(name, from, p->x(), p->y(), false);
            from = name;
            prev = p;
        }
    }
    for (const ExportObject& e : objects_) {
        const object* o = e.obj();
        line("Draw");
        line("Name::", o->data()->get_name());
        line("Text::Nothing");
        line("Method::Draw");
        for (const point* p = o->first_point(); p; p = p->next) {
            line("Point::", exported(o, p));
            switch (p->kind()) {
            case kPointVertex: line("Type::0"); break;
            case kPointArcStart: line("Type::1"); break;
            case kPointCorner: line("Type::2"); break;
            case kPointOpen: line("Type::3"); break;
            // Point kinds other than these four write no Type line.
            default: break;
            }
        }
        line("EndPnt");
        line("End");
    }
    line("End");
    return out_;
}

}  // namespace

void rotate_to_start(object* obj) {
    if (!obj || !obj->first_point()) return;
    point* start = obj->first_point();
    for (point* p = obj->first_point(); p; p = p->next)
        if (named(p, "start")) start = p;
    // When the start is the last point, the point after it wraps round to the first.
    const point* after = start->next ? start->next : obj->first_point();
    if (after != start && named(after, "end")) reverse_object(obj);
    if (start == obj->first_point()) return;
    // The points before the start move behind the tail.
    point* before = obj->first_point();
    while (before->next != start) before = before->next;
    point* head = obj->first_point();
    point* tail = obj->last_point();
    // Joins the tail to the head, then cuts after `before`. Points A,B,S,C become S,C,A,B, with
    // set_chain recording S as the head and B as the tail.
    tail->next = head;
    before->next = nullptr;
    obj->data()->set_chain(start, before);
}

std::string dlp_file_text(Drawing& d) {
    DlpExport e(d);
    // Returns empty text when a copy of an open outline cannot be made.
    if (!e.prepare()) return {};
    return e.text();
}

bool write_dlp_file(Drawing& d, const std::filesystem::path& path, const std::filesystem::path& backup) {
    DlpExport e(d);
    if (!e.prepare()) return false;
    // The renaming in text() has already changed the drawing's point names by the time the file is
    // written, even if the write fails.
    return write_output_file(d.reporter, path, e.text(), backup);
}

}  // namespace kes
