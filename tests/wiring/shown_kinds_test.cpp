// Every text the program shows says its kind at the call: refuse (and show_error) for a
// refusal, warn for a warning, and the plain showing calls for information. This test reads
// the sources for every text given to a showing call as information and lists those that
// read like an error, each with the reason it is none; a refusal added later as
// information fails here until it goes through refuse or gets its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Shown {
    std::string file;
    int line = 0;
    std::string call, text;
};

// What reads like an error.
bool reads_like_error(const std::string& t) {
    for (const char* w : {"Error", "Sorry", "Can't", "Unable", "Not ", "must"})
        if (t.find(w) != std::string::npos) return true;
    return false;
}

// Texts shown as information that read like an error, by a part of them, and why each is
// none: every one is followed by the refusal that tells the run it failed, or is no failure.
const std::vector<std::pair<std::string, std::string>>& not_refusals() {
    static const std::vector<std::pair<std::string, std::string>> n = {
        {"Error: Unrecognized file type.", "the grading table's first line; the read then refuses \"Warning: File load error.\""},
        {"Sorry, can't perform cut/join with these objects.", "the first line of the cut/join refusal; its second goes by refuse"},
        {"Error in cut/join function - dot selected", "the cut/join then fails, and refuses with its two lines"},
        {"Sorry, didn't understand that.", "a typed line that the step asks again for; a script types none"},
        // where a DXF file broke off: the read ends there, and an Open refuses "Warning: file
        // only partially loaded.", a Merge "Not merged: ... breaks off before its end"
        {"Error on or near line ", "a DXF read's line before its refusal"},
        {"Can't read line ", "a DXF read's line before its refusal"},
        {"Error - Group code not read", "a DXF read's line before its refusal"},
        {"Error - input string not read", "a DXF read's line before its refusal"},
        {"Error - %s not read", "a DXF read's line before its refusal"},
        // a record of an older drawing that cannot be read ends the read, which asks "File
        // error.  Display anyway?": Yes refuses "Warning: file only partially loaded.", No is
        // the script's answer
        {"Load Error", "an older drawing's line before the read's question and refusal"},
        {"Unable to load text ", "an older drawing's line before the read's question and refusal"},
        // at start-up, with no command to fail: the program goes on without its fonts
        {"Can't draw text!!", "said at start-up; the commands that need the fonts refuse"},
    };
    return n;
}

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The string literals in `args`, and the texts of the named constants (kName) it uses.
std::vector<std::string> texts_of(const std::string& args, const std::map<std::string, std::string>& constants) {
    std::vector<std::string> out;
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(args.begin(), args.end(), literal); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    static const std::regex name(R"(\b(k[A-Z]\w*)\b)");
    for (auto it = std::sregex_iterator(args.begin(), args.end(), name); it != std::sregex_iterator(); ++it)
        if (auto c = constants.find((*it)[1].str()); c != constants.end()) out.push_back(c->second);
    return out;
}

// Every text given to an information call in the program's sources.
std::vector<Shown> information_texts() {
    std::map<std::filesystem::path, std::string> sources;
    for (const char* folder :
         {"app", "commands", "model", "shell", "files", "macro", "wiring", "marker", "output", "render", "platform", "tools"}) {
        const std::filesystem::path root = std::filesystem::path(KES_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.path().extension() == ".cpp" || e.path().extension() == ".h") sources[e.path()] = read_text(e.path());
    }
    // Named texts: constexpr ... kName = "...".
    std::map<std::string, std::string> constants;
    static const std::regex named(R"re(\b(k[A-Z]\w*)\s*=\s*"((?:[^"\\]|\\.)*)")re");
    for (const auto& [path, s] : sources)
        for (auto it = std::sregex_iterator(s.begin(), s.end(), named); it != std::sregex_iterator(); ++it)
            constants[(*it)[1].str()] = (*it)[2].str();
    // The calls that show a text as information (the engine's say shows a command's prompts).
    static const std::regex call(
        R"(\b(say|show_prompt|append_prompt|show_message|show_macro_message|print_prompt|append_prompt_text)\s*\()");
    std::vector<Shown> found;
    for (const auto& [path, s] : sources) {
        for (auto it = std::sregex_iterator(s.begin(), s.end(), call); it != std::sregex_iterator(); ++it) {
            // the arguments, up to the closing parenthesis, strings skipped
            std::size_t i = static_cast<std::size_t>(it->position() + it->length());
            int depth = 1;
            bool in_string = false;
            std::size_t j = i;
            for (; j < s.size() && depth > 0; ++j) {
                const char c = s[j];
                if (in_string) {
                    if (c == '\\') ++j;
                    else if (c == '"') in_string = false;
                } else if (c == '"') {
                    in_string = true;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    --depth;
                }
            }
            const std::string args = s.substr(i, j - i);
            const int line = 1 + static_cast<int>(std::count(s.begin(), s.begin() + it->position(), '\n'));
            for (std::string& t : texts_of(args, constants))
                found.push_back({path.lexically_relative(KES_SOURCE_DIR).string(), line, (*it)[1].str(), std::move(t)});
        }
    }
    return found;
}

TEST(ShownKinds, EveryInformationThatReadsLikeAnErrorSaysWhyItIsNone) {
    const std::vector<Shown> shown = information_texts();
    ASSERT_GT(shown.size(), 100u) << "the sources were not read";
    std::map<std::string, int> used;
    for (const Shown& s : shown) {
        if (!reads_like_error(s.text)) continue;
        bool listed = false;
        for (const auto& [text, why] : not_refusals())
            if (s.text.find(text) != std::string::npos) {
                listed = true;
                ++used[text];
            }
        EXPECT_TRUE(listed) << s.file << ":" << s.line << " shows \"" << s.text << "\" by " << s.call
                            << " as information: a refusal goes by refuse, a warning by warn";
    }
    // A reason no text needs any more goes too.
    for (const auto& [text, why] : not_refusals()) EXPECT_GT(used[text], 0) << "no information reads \"" << text << "\"";
}

// The test reads what it is meant to: a refusal given as information is found, by a literal
// and by a named text, and one given to refuse is not.
TEST(ShownKinds, TheSearchFindsInformationByLiteralAndByName) {
    const std::vector<Shown> shown = information_texts();
    auto has = [&](const std::string& call, const std::string& text) {
        for (const Shown& s : shown)
            if (s.call == call && s.text == text) return true;
        return false;
    };
    EXPECT_TRUE(has("show_prompt", "Sorry, can't perform cut/join with these objects."));
    EXPECT_TRUE(has("say", "Sorry, didn't understand that.")) << "a named text";
    EXPECT_TRUE(has("print_prompt", "Load Error: Bad object input line=%s "));
    EXPECT_FALSE(has("show_prompt", "Error: Can't zoom to scale zero! ")) << "a named text given to refuse";
    EXPECT_FALSE(has("show_prompt", "Error - File not found"));
}

}  // namespace
