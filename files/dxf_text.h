#pragma once
// Text values of DXF files: ours go out in Windows-1252 with "\U+XXXX" for any character
// outside it; a file's texts come in by its code page (Windows-1250 to 1258), or, with none
// named or one not known, as UTF-8 when they are valid UTF-8 and as Windows-1252 otherwise.
#include <string>
#include <string_view>

#include "render/cp1252_text.h"

namespace kes {

// The code page our files name in $DWGCODEPAGE.
inline constexpr std::string_view kDxfCodePage = "ANSI_1252";

// How a file's bytes are read.
enum class DxfEncoding { guess, cp1252, utf8, cp1250, cp1251, cp1253, cp1254, cp1255, cp1256, cp1257, cp1258 };

// The encoding a file's $DWGCODEPAGE (and $ACADVER, from which on texts are UTF-8)
// select; an empty or unknown code page guesses.
DxfEncoding dxf_encoding(std::string_view codepage, std::string_view acadver);

// UTF-8 (a byte that is no part of valid UTF-8 taken as a Windows-1252 character) into
// Windows-1252 with escapes.
std::string dxf_encode_text(std::string_view utf8);
// What a reader that takes the file's bytes as Windows-1252 and compares names ignoring
// case (accented capitals included) sees of a name: two names are one to it when their
// keys are equal.
std::string dxf_name_key(std::string_view name);
// A file's text value into UTF-8, "\U+XXXX" escapes decoded. A value `cut` at the reader's
// length limit may end in part of a UTF-8 character, which is dropped.
std::string dxf_decode_text(std::string_view raw, DxfEncoding enc, bool cut = false);

}  // namespace kes
