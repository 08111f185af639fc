// The digitizer button set-up form under the offscreen platform.
#include "commands/config_digitizer_form_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/reporting.h"
#include "platform/tablet.h"
#include "shell/win_tab.h"

namespace kes {
namespace {

struct DigitizerForm : ::testing::Test {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication app{argc, argv};
    RecordingReporter reporter;
    ScriptedTablet backend;
    TWinTab tab{backend};
    DigitButtons table;
};

TEST_F(DigitizerForm, ButtonAAsTheFunctionPoly) {
    TConfigDigitizer logic(table, &tab, {{"Line"}, {"New", "Poly"}, {"Zoom In"}});
    ConfigDigitizerForm form(logic, reporter);
    EXPECT_EQ(form.combo(kDigitMouse)->count(), 3);
    EXPECT_TRUE(form.combo(kDigitMouse)->isEnabled());  // button 0 is a mouse button at first
    EXPECT_FALSE(form.combo(kDigitFunction)->isEnabled());
    EXPECT_EQ(form.scale()->text(), "1");

    form.digit_button()->setCurrentIndex(10);
    emit form.digit_button()->activated(10);
    form.active_group()->button(kDigitFunction)->click();
    EXPECT_TRUE(form.combo(kDigitFunction)->isEnabled());
    form.combo(kDigitFunction)->setCurrentIndex(1);
    emit form.combo(kDigitFunction)->activated(1);
    form.add_button()->click();
    EXPECT_EQ(form.command()->text(), "Poly");
    form.rotation()->setText("90");
    form.ok_button()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(table.entries[10], (DigitButtonStruct{"Poly", 1}));
    EXPECT_EQ(tab.get_rot(), 90.0);

    // A scale that is not a number keeps the form open and changes nothing.
    TConfigDigitizer again(table, &tab, {});
    ConfigDigitizerForm second(again, reporter);
    second.scale()->setText("x");
    second.ok_button()->click();
    EXPECT_NE(second.result(), QDialog::Accepted);
    EXPECT_EQ(tab.Scale, 1.0);
}

}  // namespace
}  // namespace kes
