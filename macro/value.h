#pragma once
// The one unit of macro computation: a number or a reference to a point, object or
// selection, plus the type word of the variable it was last read from.
#include <cstdint>

namespace kes {

enum class RefKind : std::uint8_t { none, point, object, selection };

// Declared type codes (also the keyword codes of the type names).
enum MacroTypeCode : int { kTypeChar = 21, kTypeDouble = 22, kTypePoint = 23, kTypeObject = 24, kTypeSelection = 25 };

struct Value {
    double num = 0.0;
    void* ref = nullptr;
    int type = 0;  // 0 computed, else the declared type code of the variable it came from
    RefKind kind = RefKind::none;

    Value() = default;
    // Copied field by field: values are mostly written that way just before they are
    // copied, and a copy in wider pieces would wait for those writes to drain.
    Value(const Value& o) : num(o.num), ref(o.ref), type(o.type), kind(o.kind) {}
    Value& operator=(const Value& o) {
        num = o.num;
        ref = o.ref;
        type = o.type;
        kind = o.kind;
        return *this;
    }

    static Value number(double v) { Value r; r.num = v; return r; }
    bool is_ref() const { return ref != nullptr; }
    bool truth() const { return num != 0.0 || ref != nullptr; }
};

}  // namespace kes
