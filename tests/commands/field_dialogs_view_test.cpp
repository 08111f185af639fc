// The dialogs whose first control is a typed field, under the offscreen platform: each
// opens ready to type over what its field proposes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "commands/attribute_dialogs_view.h"
#include "commands/seam_allowance_view.h"

namespace kes {
namespace {

// QApplication keeps references to argc and argv. They are declared before app so that they are
// built first and outlive it, and each test gets its own application.
struct FieldDialogs : ::testing::Test {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
};

TEST_F(FieldDialogs, TypingOverTheFirstFieldReplacesItsProposal) {
    SeamAllowanceForm seam;
    seam.distance = "1";
    BlockDialogForm symbol(BlockDialogForm::Kind::symbol);
    symbol.text = "Button";
    // Each case opens a dialog over a form whose field proposes a value ("1", "Button"). The typed
    // text must end up stored exactly, so the proposal must be replaced rather than added to.
    struct Case {
        const char* caption;
        std::function<std::unique_ptr<QDialog>()> open;
        const char* typed;
        std::function<std::string()> taken;  // what OK stored
    };
    const Case cases[] = {
        {"Seam Allowance", [&] { return std::make_unique<SeamAllowanceDialogView>(seam); }, "1.5",
         [&] { return seam.distance; }},
        {"Select a Symbol", [&] { return std::make_unique<BlockDialogView>(symbol); }, "Zip",
         [&] { return symbol.text; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> d = c.open();
        d->show();
        d->activateWindow();
        // Events are processed after show and activate so that focus has settled before
        // focusWidget is read.
        QApplication::processEvents();
        EXPECT_EQ(d->windowTitle(), c.caption);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit*>(focus), nullptr) << c.caption;
        // Return on the field must accept the dialog without pressing a button.
        QTest::keyClicks(focus, c.typed);
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(d->result(), QDialog::Accepted) << c.caption;
        EXPECT_EQ(c.taken(), c.typed) << c.caption;
    }
}

}  // namespace
}  // namespace kes
