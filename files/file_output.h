#pragma once
// Writing an exchange file (DXF, project export) the way a native save writes: a link is
// followed, only a regular file the owner may write is replaced, the new text goes in
// through the atomic writer and the old file becomes the backup only once it is complete.
#include <filesystem>
#include <string_view>

namespace kes {

class Reporter;

// False with a prompt line that gives the reason.
bool write_output_file(Reporter& r, const std::filesystem::path& path, std::string_view bytes,
                       const std::filesystem::path& backup = {});

}  // namespace kes
