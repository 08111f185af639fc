#pragma once
// Writing an exchange file (DXF, project export) the way a native save writes: a link is
// followed, only a regular file the owner may write is replaced, the new text goes in
// through the atomic writer and the old file becomes the backup only once it is complete.
#include <filesystem>
#include <functional>
#include <string_view>

namespace kes {

class Reporter;

// False with a prompt line that gives the reason.
bool write_output_file(Reporter& r, const std::filesystem::path& path, std::string_view bytes,
                       const std::filesystem::path& backup = {});

// Hands each piece of a text to the temporary as it is made.
using PieceSink = std::function<bool(std::string_view)>;
// The same for a text made in pieces: `produce` gives every piece to the sink it gets and
// answers false when the sink refused one (the file could not be written).
bool write_output_file_in_pieces(Reporter& r, const std::filesystem::path& path,
                                 const std::function<bool(const PieceSink&)>& produce,
                                 const std::filesystem::path& backup = {});

}  // namespace kes
