#pragma once
// The about box: the version, a picture and the maker's web page. Mouse input to the
// drawing is ignored while it exists.
#include <QDialog>
#include <string>

#include "shell/stop_mouse_event.h"

class QLabel;
class QPushButton;

namespace kes {

class TABOUT : public QDialog {
public:
    // `picture` is an image file; `url` empty hides the link.
    TABOUT(int& mouse_events_stopped, const std::string& picture, const std::string& url, QWidget* parent = nullptr);

    QLabel* Version() const { return version_; }
    QLabel* Build() const { return build_; }
    QLabel* StaticText1() const { return link_; }
    QPushButton* BitBtn1() const { return ok_; }
    // Opens the web page in the browser.
    void StaticText1Click();

private:
    StopMouseEvent guard_;
    std::string url_;
    QLabel* version_;
    QLabel* build_;
    QLabel* image_;
    QLabel* link_;
    QPushButton* ok_;
};

}  // namespace kes
