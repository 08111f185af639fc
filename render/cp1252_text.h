#pragma once
// Texts from files that name no encoding: valid UTF-8 is UTF-8, anything else Windows-1252
// (as the files of Windows programs are), brought into UTF-8 once where the bytes are read.
#include <string>
#include <string_view>

namespace kes {

bool is_valid_utf8(std::string_view raw);
std::string cp1252_to_utf8(std::string_view raw);
// The text as UTF-8, line by line: a line that is valid UTF-8 stays, any other is read as
// Windows-1252 (a file can hold both, a name kept as the older program wrote it among ours).
std::string utf8_or_cp1252(std::string raw);

}  // namespace kes
