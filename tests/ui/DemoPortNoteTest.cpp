// The demo's port buttons: their tooltips and their menu say that the demo has no serial port.
#include "ui/DemoPortNote.h"
#include "ui/MainWindow.h"

#include "core/CorvaneModule.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

using namespace corvane;

// Asking for the longer tooltip must not change the button, so the button's own text is read first
// and compared again afterwards.
TEST(DemoPortNote, TooltipsAndMenuSayTheDemoHasNoSerialPort)
{
    CorvaneModule module;
    MainWindow window(module);
    auto* note = new DemoPortNote(&window);
    for (int index : {0, 1}) {
        const QString own = window.portButton(index)->toolTip();
        const QString tip = note->tooltipText(index);
        // The result is the button's own tooltip, a line break and then the note, so the original
        // help still comes first.
        EXPECT_TRUE(tip.startsWith(own + QLatin1Char('\n'))) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QLatin1String("The demo has no serial port"))) << tip.toStdString();
        EXPECT_EQ(window.portButton(index)->toolTip(), own) << "the button's own tooltip stays";
    }
    // Declared after window, so the menu is freed before the window it was made for.
    const std::unique_ptr<QMenu> menu(note->makeMenu(&window));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_TRUE(actions[0]->text().startsWith(QLatin1String("The demo has no serial port")));
    EXPECT_FALSE(actions[0]->isEnabled()) << "nothing to choose";
}
