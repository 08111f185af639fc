#include "shell/help_browser_view.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace kes {

BrowserHelp::BrowserHelp(std::filesystem::path install_folder, std::function<void(const std::string&)> complain,
                         Opener open)
    : folder_(std::move(install_folder)), complain_(std::move(complain)), open_(std::move(open)) {
    if (!open_)
        open_ = [](const std::filesystem::path& page) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
        };
}

void BrowserHelp::show(const std::filesystem::path& page) {
    // Without a browser nothing would appear at all; the user is told why.
    if (!open_(page) && complain_) complain_("Can't show the help page " + page.string() + ": no web browser found");
}

void BrowserHelp::open_contents() { show(help_contents_page(folder_)); }
void BrowserHelp::open_context(std::uint32_t context) { show(help_context_page(folder_, context)); }

}  // namespace kes
