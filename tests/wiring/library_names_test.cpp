// A library lists its items by the names their definitions hold, whatever letters the
// names have and however alike they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/native_writer.h"
#include "macro/batch.h"
#include "model/object.h"
#include "model/point.h"
#include "model/symbols.h"
#include "platform/paths.h"
#include "test_dir.h"
#include "wiring/batch_commands.h"

namespace kes {
namespace {

class SayNothing : public BatchReporter {
public:
    std::string said;

private:
    void say(const char* kind, std::string_view t) override { said += std::string(kind) + ": " + std::string(t) + "\n"; }
};

// A library lists its items by the names their definitions hold, told apart as the
// writer tells its function names apart; each listed name places its own item.
TEST(LibraryNames, ItemsAreListedByTheNamesTheirDefinitionsHold) {
    const std::string knoepfe = "Kn\xC3\xB6pfe\xC3\x84rmel", aermel = "\xC3\x84rmel", oermel = "\xC3\x96rmel",
                      vorderteil = "VorderteilGr\xC3\xB6\xC3\x9F" "eAchtunddrei\xC3\x9Fig";
    TestDir dir;
    CurrentFolderGuard here(dir.path);
    {
        SayNothing reporter;
        BatchSession session{reporter};
        BatchCommands commands{session};
        auto piece = [](const std::string& name, int at) {
            const std::string x = std::to_string(at);
            return "o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(" + x + ", 0, \"OPEN\"); name_object(o, \"" +
                   name + "\");\n";
        };
        ASSERT_EQ(session.run_text("\nobject o;\nselection s;\nmain()\n{\n"
                                   "o = newobject(\"POLY\"); addpoint(0, 0, \"LINE\"); addpoint(1, 0, \"OPEN\");\n"
                                   "s = newselection(\"OBJECT\"); select(s, o); symbol(s, \"" + knoepfe +
                                   "\", 0, 0); erase(s);\n" + piece(aermel, 1) + piece(oermel, 2) + piece(vorderteil, 3) +
                                   piece(aermel, 4) + "}\n"),
                  1)
            << reporter.said;
        std::ofstream(dir.path / "names.kes", std::ios::binary) << native_drawing_text(session.drawing, NativeView{}).value();
    }
    const std::string library = "var_push(\"names.kes\"); run_command(\"SelectLibrary\");\n";
    struct Case {
        std::string command, item;
        int x;  // the item's length, which tells two of one name apart
    } cases[] = {
        {"LoadSymbol", knoepfe, 0}, {"LoadObject", aermel, 4}, {"LoadObject", aermel + "_2", 1},
        {"LoadObject", oermel, 2},  {"LoadObject", vorderteil, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.item);
        SayNothing reporter;
        BatchSession session{reporter};
        BatchCommands commands{session};
        // The placement's click.
        session.scripted_points.assign({XY{10, 10}});
        ASSERT_EQ(session.run_text("\nmain()\n{\n" + library + "var_push(\"" + c.item + "\"); run_command(\"" +
                                   c.command + "\");\n}\n"),
                  1)
            << reporter.said;
        if (c.command == "LoadSymbol") {
            ASSERT_NE(session.drawing.first_symbol, nullptr);
            EXPECT_EQ(session.drawing.first_symbol->get_name(), knoepfe);
            continue;
        }
        const object* o = session.drawing.last_object;
        ASSERT_NE(o, nullptr) << reporter.said;
        EXPECT_EQ(o->data()->name(), c.item.substr(0, c.item.find("_2")));
        // The later Ärmel is listed first, as its function comes last in the file.
        ASSERT_NE(o->last_point(), nullptr);
        EXPECT_EQ(o->last_point()->x(), 10.0 + c.x);
    }
}

}  // namespace
}  // namespace kes
