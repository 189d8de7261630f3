// The port buttons' tooltips and their menu of serial ports, kept in the device-choice file.
#include "ui/PortChoiceMenu.h"

#include "core/CorvaneModule.h"
#include "core/RuntimeError.h"
#include "support/TestFolder.h"
#include "device/PortChooser.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <memory>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

class PortChoiceMenuTest : public ::testing::Test {
protected:
    PortChoiceMenuTest()
    {
        // Two devices that exist, as a listed on-board port and a listed USB adapter.
        folder.write("ttyS0", "");
        folder.write("ttyUSB0", "");
        onBoard = folder.path() + "/ttyS0";
        adapter = folder.path() + "/ttyUSB0";
        ports = {{"ttyS0", onBoard, {}, {}, {}}, {"ttyUSB0", adapter, "FT232R USB UART", "FTDI", "A50285BI"}};
    }

    // The line the menu works for: the fixture's ports, and every choice it takes.
    class Ports final : public PortChooser {
    public:
        explicit Ports(PortChoiceMenuTest& test) : m_test(test) {}
        std::vector<SerialPortEntry> listPorts() const override { return m_test.ports; }
        QString numberedDevice(int comPort) const override
        {
            return comPort == 1 ? m_test.onBoard : m_test.folder.path() + "/ttyS1";
        }
        void setDeviceChoice(const DeviceChoice& c) override { m_test.applied.push_back(c); }
        QString openDevice() const override { return m_test.openNow; }

    private:
        PortChoiceMenuTest& m_test;
    };

    // Keeps what the menu reports.
    void listen(PortChoiceMenu& menu)
    {
        QObject::connect(&menu, &PortChoiceMenu::choiceRefused,
                         [this](const RuntimeError& e) { reports.push_back(e.description()); });
    }

    QAction* action(QMenu* menu, const QString& startsWith)
    {
        const QList<QAction*> all = menu->findChildren<QAction*>();
        for (QAction* a : all)
            if (a->text().startsWith(startsWith))
                return a;
        ADD_FAILURE() << "no menu entry " << startsWith.toStdString();
        return nullptr;
    }

    TestFolder folder;
    QString onBoard, adapter;
    QString openNow; // the device the line has open
    std::vector<SerialPortEntry> ports;
    std::vector<DeviceChoice> applied;
    QStringList reports;
    CorvaneModule module;
    MainWindow window{module};
    Ports line{*this};
};

} // namespace

TEST_F(PortChoiceMenuTest, TooltipsNameTheDeviceEachButtonOpensAndTheSpeed)
{
    PortChoiceMenu menu(&window, line, {});
    EXPECT_EQ(menu.tooltipText(0).toStdString(),
              ("Select for serial port COM 1\nOpens " + onBoard +
               " at 2400 baud\nRight-click to choose another serial port").toStdString());
    // Com 2 names a device this machine does not have: the tooltip says so.
    EXPECT_TRUE(menu.tooltipText(1).startsWith("Select for serial port COM 2\nOpens " + folder.path()
                                               + "/ttyS1, not on this computer now, at 2400"))
        << menu.tooltipText(1).toStdString();

    PortChoiceMenu chosen(&window, line, {adapter, 9600});
    const QString opens = "Opens " + adapter + " (FT232R USB UART, FTDI, serial A50285BI) at 9600 baud, the port chosen in "
                          "CorvaneDevice.txt";
    EXPECT_TRUE(chosen.tooltipText(0).contains(opens)) << chosen.tooltipText(0).toStdString();
    EXPECT_TRUE(chosen.tooltipText(1).contains(opens)) << "both buttons open the chosen port";

    PortChoiceMenu gone(&window, line, {folder.path() + "/usb-gone", 0});
    EXPECT_TRUE(gone.tooltipText(0).contains("Opens " + folder.path() + "/usb-gone, not plugged in now (waited for), at "
                                             "2400 baud, the port chosen in CorvaneDevice.txt"))
        << gone.tooltipText(0).toStdString() << "\nthe chosen device is the port, plugged in or not";

    // Hovering shows the whole text (the menu made last sees the event first); the button's
    // own tooltip stays as the window has it.
    auto* com1 = window.findChild<QAbstractButton*>("PortUsed(0)");
    window.show();
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), com1->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(com1, &hover);
    EXPECT_EQ(QToolTip::text().toStdString(), gone.tooltipText(0).toStdString());
    EXPECT_EQ(com1->toolTip(), QStringLiteral("Select for serial port COM 1"));
    EXPECT_EQ(com1->text(), QStringLiteral("Com 1"));
    QToolTip::hideText();
}

TEST_F(PortChoiceMenuTest, TheMenuListsEveryPortAndKeepsTheChoiceInItsOwnFile)
{
    PortChoiceMenu menu(&window, line, {});
    listen(menu);
    std::unique_ptr<QMenu> shown(menu.makeMenu(&window));
    EXPECT_TRUE(action(shown.get(), "Com 1 and Com 2 as numbered")->isChecked());
    QAction* usb = action(shown.get(), adapter + " (FT232R USB UART, FTDI, serial A50285BI)");
    ASSERT_NE(usb, nullptr);
    EXPECT_FALSE(usb->isChecked());
    ASSERT_NE(action(shown.get(), onBoard), nullptr);

    usb->trigger();
    EXPECT_EQ(folder.read(kDeviceChoiceFileName), (adapter + "\n").toUtf8());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied.back(), (DeviceChoice{adapter, 0}));
    EXPECT_FALSE(folder.exists("CorvaneSettings.txt")) << "the settings file is not touched";

    shown.reset(menu.makeMenu(&window));
    EXPECT_TRUE(action(shown.get(), adapter)->isChecked());
    action(shown.get(), "9600 baud")->trigger();
    EXPECT_EQ(folder.read(kDeviceChoiceFileName), (adapter + "\n9600\n").toUtf8());
    EXPECT_EQ(applied.back(), (DeviceChoice{adapter, 9600}));

    shown.reset(menu.makeMenu(&window));
    action(shown.get(), "2400 baud (the usual)")->trigger();
    action(shown.get(), "Com 1 and Com 2 as numbered")->trigger();
    EXPECT_FALSE(folder.exists(kDeviceChoiceFileName)) << "no choice left: the file goes";
    EXPECT_EQ(applied.back(), DeviceChoice{});
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PortChoiceMenuTest, AChoiceThatCannotBeStoredIsReportedAndNotTaken)
{
    PortChoiceMenu menu(&window, line, {}, folder.path() + "/no-such-folder");
    listen(menu);
    menu.choose({adapter, 0});
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(menu.choice(), DeviceChoice{});
}

TEST_F(PortChoiceMenuTest, TheRightButtonOpensTheMenuWithoutWaiting)
{
    PortChoiceMenu menu(&window, line, {folder.path() + "/usb-gone", 0});
    window.show();
    auto* com2 = window.findChild<QAbstractButton*>("PortUsed(1)");
    QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(2, 2), com2->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(com2, &press); // returns: the menu does not hold the window thread
    auto* popup = com2->findChild<QMenu*>("PortChoiceMenu");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    QAction* absent = action(popup, folder.path() + "/usb-gone (chosen, not plugged in)");
    ASSERT_NE(absent, nullptr);
    EXPECT_TRUE(absent->isChecked());
    popup->close();
}

// The menu and the tooltips tell what is open: a chosen device the system does not list (a
// link, a pseudo-terminal) that is open now is not "not plugged in", and a choice made while
// another port is open names the one open until Stop.
TEST_F(PortChoiceMenuTest, TheMenuAndTooltipsAgreeWithThePortOpenNow)
{
    const QString unlisted = folder.path() + "/monitor";
    openNow = unlisted;
    PortChoiceMenu menu(&window, line, {unlisted, 0});
    std::unique_ptr<QMenu> shown(menu.makeMenu(&window));
    QAction* entry = action(shown.get(), unlisted + " (chosen");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), (unlisted + " (chosen)").toStdString());
    EXPECT_FALSE(menu.tooltipText(0).contains("not plugged in")) << menu.tooltipText(0).toStdString();
    EXPECT_FALSE(menu.tooltipText(0).contains("Open now")) << menu.tooltipText(0).toStdString();

    openNow = onBoard; // the choice was changed while Com 1 logs
    EXPECT_TRUE(menu.tooltipText(0).contains("\nOpen now: " + onBoard + " until Stop")) << menu.tooltipText(0).toStdString();

    openNow.clear(); // stopped, and the chosen device is not there
    shown.reset(menu.makeMenu(&window));
    EXPECT_NE(action(shown.get(), unlisted + " (chosen, not plugged in)"), nullptr);
}
