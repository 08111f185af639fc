#include "files/file_output.h"

#include <sys/stat.h>

#include <string>

#include "platform/reporting.h"
#include "platform/text_file.h"

namespace kes {

bool write_output_file(Reporter& r, const std::filesystem::path& path, std::string_view bytes,
                       const std::filesystem::path& backup) {
    const std::string shown = path.string();
    const std::filesystem::path real = resolve_write_target(path);
    struct ::stat st {};
    const bool exists = ::stat(real.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        print_prompt(r, "Error: can't open file %s: not a regular file", shown.c_str());
        return false;
    }
    if (exists && (st.st_mode & S_IWUSR) == 0) {
        print_prompt(r, "Error: can't open file %s: read-only file", shown.c_str());
        return false;
    }
    WriteFailure why;
    if (write_file_atomic(real, bytes, &why, backup)) return true;
    const bool opening = why.step == WriteStep::open || why.step == WriteStep::check;
    r.show_prompt(strprintf(opening ? "Error: can't open file %s: %s" : "Error: can't write file %s: %s", shown.c_str(),
                            why.reason.c_str()));
    return false;
}

}  // namespace kes
