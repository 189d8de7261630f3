#pragma once
// The device-choice file: which serial device the monitor hangs on when it is neither of the
// machine's first two ports, and at which speed. It lies beside the settings file, in the
// working folder, and is read by the program and by anything else that listens to the same
// monitor. Without it, Com 1 / Com 2 and 2400 baud stand as they always have.
//
// The file is plain text, one item a line, LF or CR LF line ends:
//   line 1: the device path, preferably the stable /dev/serial/by-id/... name, so that the
//           adapter is found again after it is plugged into another socket; empty for the
//           numbered port (Com 1 / Com 2)
//   line 2: optional, a line speed of the baud table (115200 ... 2400)
// Anything else is ignored; a speed outside the table counts as none.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace corvane {

inline const QString kDeviceChoiceFileName = QStringLiteral("CorvaneDevice.txt");

struct DeviceChoice {
    QString device;       // empty: the numbered port of the Com 1 / Com 2 buttons
    qint32 baudRate = 0;  // an entry of the baud table; 0: the usual 2400
    bool isEmpty() const { return device.isEmpty() && baudRate == 0; }
    bool operator==(const DeviceChoice& other) const
    {
        return device == other.device && baudRate == other.baudRate;
    }
};

// The file's bytes as a choice, and a choice as the bytes to write.
DeviceChoice parseDeviceChoice(const QByteArray& bytes);
QByteArray deviceChoiceText(const DeviceChoice& choice);

// The choice in folder's file; nothing when there is no such file, or it is not a plain file
// that can be read (a pipe or a device is never opened for reading: it could hold us up).
// A file of more than a few kilobytes is not one the program wrote and counts as none; a
// first line that is no file name of this system (control characters, broken bytes) names
// no device.
std::optional<DeviceChoice> readDeviceChoice(const QString& folder = QStringLiteral("."));

// The same, with why a file of that name was passed over, for saying so once.
struct DeviceChoiceFile {
    std::optional<DeviceChoice> choice;
    QString passedOver; // empty, or "CorvaneDevice.txt is passed over (not a regular file) ..."
};
DeviceChoiceFile readDeviceChoiceFile(const QString& folder = QStringLiteral("."));

// Replaces folder's file with the choice as a whole (a reader never sees half a file); an
// empty choice removes the file. Throws RuntimeError when the folder cannot be written or
// the name stands for something that is not a plain file (a link to a plain file is followed).
void writeDeviceChoice(const DeviceChoice& choice, const QString& folder = QStringLiteral("."));

} // namespace corvane
