#include "platform/paths.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/profile.h"

namespace kes {

namespace fs = std::filesystem;

PathParts split_path(const fs::path& p) {
    PathParts parts;
    parts.folder = p.parent_path();
    parts.name = p.stem().string();
    parts.extension = p.extension().string();
    return parts;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string to_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool is_no_file_name(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..") return true;
    const std::size_t dot = last.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? last : last.substr(0, dot);
    return stem.find_first_not_of(" \t.") == std::string_view::npos;
}

bool has_extension(const fs::path& p, std::string_view ext) { return iequals(p.extension().string(), ext); }

fs::path with_extension(const fs::path& p, std::string_view ext) {
    fs::path out = p;
    out.replace_extension(fs::path(std::string(ext)));
    return out;
}

CurrentFolderGuard::CurrentFolderGuard(const fs::path& folder) {
    std::error_code ec;
    previous_ = fs::current_path(ec);
    if (ec) return;
    fs::current_path(folder, ec);
    ok_ = !ec;
}

CurrentFolderGuard::~CurrentFolderGuard() {
    if (!ok_) return;
    std::error_code ec;
    fs::current_path(previous_, ec);
}

fs::path config_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return fs::path(xdg) / "kestrune";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".config" / "kestrune";
    return fs::path(".config") / "kestrune";
}

fs::path settings_file_path() { return config_folder() / "pattern.ini"; }

fs::path executable_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

fs::path install_folder() {
    const char* env = std::getenv("KESTRUNE_INSTALL_DIR");
    if (env && *env) return fs::path(env);
    ProfileFile reg;
    if (reg.load(config_folder() / "registry.ini")) {
        std::string v = reg.get(kRegistrySection, "InstallDir", "");
        if (!v.empty()) return fs::path(v);
    }
    return (executable_folder() / ".." / "share" / "kestrune").lexically_normal();
}

}  // namespace kes
