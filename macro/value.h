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

    static Value number(double v) { Value r; r.num = v; return r; }
    bool is_ref() const { return ref != nullptr; }
    bool truth() const { return num != 0.0 || ref != nullptr; }
};

}  // namespace kes
