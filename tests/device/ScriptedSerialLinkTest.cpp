/*
 * Pins down how the scripted link behaves, since other tests use it in place of a port. Bytes put
 * in with deliver() wait in the link until read() takes them in pieces of the read length, and
 * readyRead tells of their arrival. Failures to open and a broken line are ordered by the test,
 * and counters record what was asked of the link.
 */
#include "device/ScriptedSerialLink.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace corvane;

TEST(ScriptedSerialLink, ReadHonoursLengthAndGivesEmptyWhenNothingWaits)
{
    ScriptedSerialLink link;
    int announced = 0;
    QObject::connect(&link, &SerialLink::readyRead, [&] { ++announced; });
    link.setOpen(true);
    link.deliver(QByteArray("abcdefghij"));
    // Announced from within deliver(), with no event loop running.
    EXPECT_EQ(announced, 1);
    link.setReadLength(1);
    EXPECT_EQ(link.read(), QByteArray("a"));
    link.setReadLength(8);
    EXPECT_EQ(link.read(), QByteArray("bcdefghi"));
    EXPECT_EQ(link.read(), QByteArray("j")); // what there is, no more
    EXPECT_EQ(link.read(), QByteArray());
    // The read that found nothing is counted too.
    EXPECT_EQ(link.reads(), 4);
}

TEST(ScriptedSerialLink, BytesDeliveredWhileClosedAreAnnouncedAfterOpenFromTheEventLoop)
{
    ScriptedSerialLink link;
    int announced = 0;
    QObject::connect(&link, &SerialLink::readyRead, [&] { ++announced; });
    link.deliver(QByteArray("xy"));
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(link.read(), QByteArray()); // closed
    link.setOpen(true);
    EXPECT_EQ(announced, 0);
    // Opening only schedules the announcement, so a caller can finish its own set-up before
    // readyRead reaches it.
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);
    link.setReadLength(16);
    EXPECT_EQ(link.read(), QByteArray("xy"));
}

TEST(ScriptedSerialLink, OpensFailAsToldThenSucceed)
{
    ScriptedSerialLink link;
    link.failNextOpens(2, RuntimeError(ErrorNumber::DeviceUnavailable, "no such device"));
    for (int i = 0; i < 2; ++i) {
        try {
            link.setOpen(true);
            ADD_FAILURE() << "open " << i << " should have thrown";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::DeviceUnavailable);
            EXPECT_EQ(e.description(), QString("no such device"));
        }
        EXPECT_FALSE(link.isOpen());
    }
    link.setOpen(true);
    link.setOpen(true); // an open port accepts another open
    link.setOpen(false);
    EXPECT_EQ(link.failedOpens(), 2);
    // Failed opens are counted apart, and opening an already open port counts as another open.
    EXPECT_EQ(link.opens(), 2);
    EXPECT_EQ(link.closes(), 1);
    EXPECT_FALSE(link.isOpen());
}

TEST(ScriptedSerialLink, BrokenLineClosesLosesWaitingBytesAndReportsTheFailure)
{
    ScriptedSerialLink link;
    int failures = 0;
    int number = 0;
    QString description;
    QObject::connect(&link, &SerialLink::failed, [&](const RuntimeError& error) {
        ++failures;
        number = error.number();
        description = error.description();
    });
    link.setPortNumber(2);
    link.setBaudRate(9600);
    link.setOpen(true);
    link.deliver(QByteArray("abc"));
    link.breakLine(57, "unplugged");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(number, 57);
    EXPECT_EQ(description, QString("unplugged"));
    EXPECT_FALSE(link.isOpen());
    // Only a close asked for through setOpen(false) is counted, not one caused by the broken line.
    EXPECT_EQ(link.closes(), 0);
    link.setOpen(true);
    // "abc" was lost with the line, so the reopened port starts empty, while its number and rate
    // stay without being set again.
    EXPECT_EQ(link.read(), QByteArray());
    EXPECT_EQ(link.portNumber(), 2);
    EXPECT_EQ(link.baudRate(), 9600);
    EXPECT_EQ(link.baudRateSets(), 1);
}
