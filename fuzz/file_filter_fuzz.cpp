// File-dialog filters: the first line is the filter text, the rest a file name to match.
#include "fuzz_support.h"
#include "platform/file_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = kes::fuzz::bytes_of(data, size);
    std::size_t nl = text.find('\n');
    std::string filter = text.substr(0, nl);
    std::string name = nl == std::string::npos ? std::string() : text.substr(nl + 1);
    for (const kes::FileFilter& f : kes::parse_file_filter(filter)) (void)kes::matches_file_filter(f, name);
    (void)kes::with_default_extension(name, "kes");
    return 0;
}
