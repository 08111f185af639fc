#pragma once
// The prompt pane on screen: blue, three white lines, the oldest at the top. The wheel
// over it scrolls back through the lines it showed before.
#include <QWidget>

namespace kes {

class PromptPane;

class PromptPaneView : public QWidget {
public:
    static constexpr int kLineHeight = 17;
    static constexpr int kPaneHeight = 72;

    explicit PromptPaneView(PromptPane& pane, QWidget* parent = nullptr);
    ~PromptPaneView() override;

    // Pixels from one line's top to the next's: the font's line spacing, at least 17.
    int line_height() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    PromptPane& pane_;
    int wheel_ = 0;  // eighths of a degree not yet turned into lines
};

}  // namespace kes
