#pragma once
// Texts are UTF-8 inside the program. Files that name no encoding are read line by line:
// a line that is valid UTF-8 is UTF-8, any other Windows-1252 (as the files of Windows
// programs are). Every reader that takes names decodes its lines here, and every limit on
// a name or a text counts characters, never cutting inside one.
#include <string>
#include <string_view>

namespace kes {

// The character of a Windows-1252 byte (a byte the code page leaves out stays itself), and
// the byte of a character, -1 when the code page has none.
char32_t cp1252_char(unsigned char b);
int cp1252_byte(char32_t c);

bool is_valid_utf8(std::string_view raw);
std::string cp1252_to_utf8(std::string_view raw);
void append_utf8(std::string& out, char32_t c);
// The character at `at` and its length in bytes; a byte that is no part of valid UTF-8 is
// its own Windows-1252 character, one byte long. For at < text.size().
char32_t utf8_char_at(std::string_view text, std::size_t at, std::size_t& length);

// The characters of the text (a stray byte counts as one).
std::size_t char_count(std::string_view text);
// The first `chars` characters of the text, or all of it.
std::string keep_chars(std::string_view text, std::size_t chars);
// How many of the first `bytes` bytes to keep so that no character is split: a field of a
// file's format that is measured in bytes.
std::size_t whole_char_bytes(std::string_view text, std::size_t bytes);

// One line of a file as UTF-8, at most `max_chars` characters of it.
std::string decoded_line(std::string_view raw, std::size_t max_chars = std::string_view::npos);
// A whole text, each of its lines through decoded_line.
std::string utf8_or_cp1252(std::string raw);
// UTF-8 back into Windows-1252; false (and `out` unchanged) when a character has no byte
// there.
bool utf8_to_cp1252(std::string_view utf8, std::string& out);

// The kinds of file whose names and texts come in through decoded_line.
enum class NamesSource {
    drawing,
    macro,
    library,
    measurement_table,
    grading_table,
    older_format,
    dxf,
    settings,
    digitizer_table,
};
inline constexpr NamesSource kNamesSources[] = {
    NamesSource::drawing,       NamesSource::macro,        NamesSource::library,
    NamesSource::measurement_table, NamesSource::grading_table, NamesSource::older_format,
    NamesSource::dxf,           NamesSource::settings,     NamesSource::digitizer_table,
};

}  // namespace kes
