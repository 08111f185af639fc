#pragma once
// Test-only rendering to PNG: pictures drawn through the image canvas are compared pixel
// for pixel with small golden files in tests/data. With KES_UPDATE_GOLDEN=1 in the
// environment the files are written instead; with KES_RENDER_DIR set every picture is
// also saved there for looking at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/qt/image_canvas.h"

namespace kes::testing {

bool save_png(const ImageCanvas& canvas, const std::filesystem::path& file);
::testing::AssertionResult matches_golden(const ImageCanvas& canvas, const std::string& name);

}  // namespace kes::testing
