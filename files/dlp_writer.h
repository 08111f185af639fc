#pragma once
// The project export for the companion macro-generator program (".dlp"): every vertex a
// named point measured from the previous one, every object a Draw block of its points.
// Closed outlines are first rotated to begin at their point named "start", and point
// names are made unique across the drawing.
#include <filesystem>
#include <string>
#include <string_view>

namespace kes {

class Drawing;
class object;
struct point;

// Makes the outline begin at its (last) point named "start", or its first point; the
// outline is reversed first when the point after the start is named "end".
void rotate_to_start(object* obj);

// Writes the file through the atomic writer, the old one becoming `backup` when given;
// false with the reason on the prompt line.
bool write_dlp_file(Drawing& d, const std::filesystem::path& path, const std::filesystem::path& backup = {});
// The text the file holds (the drawing's point names and closed outlines change).
std::string dlp_file_text(Drawing& d);

}  // namespace kes
