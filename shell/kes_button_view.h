#pragma once
// The tool button on screen: a flat button with a picture from a bitmap file, showing the
// state of its model button.
#include <QToolButton>

#include "shell/tool_buttons.h"

namespace kes {

class TKesButton : public QToolButton {
public:
    TKesButton(ToolButton& model, QWidget* parent = nullptr);

    ToolButton& model() const { return model_; }
    char AccelKey() const { return model_.AccelKey; }
    const std::string& Command() const { return model_.Command; }
    IconListSet List() const { return model_.List; }
    const std::string& GlyphFile() const { return model_.GlyphFile; }

    // Loads the picture; a missing or unreadable file beeps and keeps the old picture and
    // name. True when loaded.
    bool SetGlyphFile(const std::string& path);
    // Position, visibility and enabling from the model.
    void sync();

private:
    ToolButton& model_;
};

}  // namespace kes
