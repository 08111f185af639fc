/*
 * Writes an exchange file after checking its target: the path is resolved, may_replace refuses an
 * existing target that is not a regular file or lacks the owner's write bit, and any failure goes
 * to the prompt line. write_output_file hands over the whole text at once.
 * write_output_file_in_pieces lets the producer push pieces through a sink into an
 * AtomicFileWriter, and commits only once every piece was taken.
 */
#include "files/file_output.h"

#include <sys/stat.h>

#include <string>

#include "platform/memory_budget.h"
#include "platform/reporting.h"
#include "platform/text_file.h"

namespace kes {

namespace {

// Whether the target may be replaced; the prompt line says why not.
bool may_replace(Reporter& r, const std::filesystem::path& real, const std::string& shown) {
    struct ::stat st {};
    // When stat fails the target counts as absent and passes unchecked.
    const bool exists = ::stat(real.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        refuse_prompt(r, "Error: can't open file %s: not a regular file", shown.c_str());
        return false;
    }
    if (exists && (st.st_mode & S_IWUSR) == 0) {
        refuse_prompt(r, "Error: can't open file %s: read-only file", shown.c_str());
        return false;
    }
    return true;
}

void report(Reporter& r, const WriteFailure& why, const std::string& shown) {
    // Failures at the open or check step read as "can't open", all later ones as "can't write".
    const bool opening = why.step == WriteStep::open || why.step == WriteStep::check;
    r.refuse(strprintf(opening ? "Error: can't open file %s: %s" : "Error: can't write file %s: %s", shown.c_str(),
                       why.reason.c_str()));
}

}  // namespace

bool write_output_file(Reporter& r, const std::filesystem::path& path, std::string_view bytes,
                       const std::filesystem::path& backup) {
    const std::string shown = path.string();
    const std::filesystem::path real = resolve_write_target(path);
    // Checks use the resolved path; messages show the path as given.
    if (!may_replace(r, real, shown)) return false;
    WriteFailure why;
    if (write_file_atomic(real, bytes, &why, backup)) return true;
    report(r, why, shown);
    return false;
}

bool write_output_file_in_pieces(Reporter& r, const std::filesystem::path& path,
                                 const std::function<bool(const PieceSink&)>& produce,
                                 const std::filesystem::path& backup) {
    const std::string shown = path.string();
    const std::filesystem::path real = resolve_write_target(path);
    if (!may_replace(r, real, shown)) return false;
    // Told to stop between pieces, the writer removes its temporary as the stop leaves.
    AtomicFileWriter file(real, backup);
    // check_stop runs before each piece, so a stop is seen between pieces.
    auto sink = [&file](std::string_view piece) {
        check_stop();
        return file.write(piece);
    };
    // Commit runs only after produce reports every piece taken; either failure is reported from
    // file.failure().
    if (produce(sink) && file.commit()) return true;
    report(r, file.failure(), shown);
    return false;
}

}  // namespace kes
