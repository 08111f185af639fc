#pragma once
// A small JSON reader for the benchmark's instance files: objects, arrays, numbers,
// strings, true, false and null. Numbers are read without the locale.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes::bench {

struct Json {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool flag = false;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // Null for a missing member or a value that is not an object.
    const Json* get(const std::string& key) const;
};

// The parsed document, or nullopt with a message in `error`.
std::optional<Json> parse_json(std::string_view text, std::string& error);

}  // namespace kes::bench
