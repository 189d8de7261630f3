/*
 * Prepares the report texts, tells a first run from a later one by a marker file, and builds the
 * message box texts and the unit list. The marker's name is relative, so the answer holds for the
 * working folder. The box texts come with carriage returns and have to pass through shownInBox()
 * before Qt displays them.
 */
#include "settings/Startup.h"

#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "core/ErrorReport.h"
#include "core/NumberText.h"
#include "settings/SaveFileError.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace corvane {

namespace {

const QString kParagraphBreak = QStringLiteral("\r\r");

} // namespace

QString startOfLoadingContext() { return QStringLiteral("An unknown problem exists right at the start of loading Corvane."); }

QString welcomeMessageContext() { return QStringLiteral("Problem at Welcome Message!"); }

void prepareErrorTexts(CorvaneModule& module)
{
    module.ErrorContext = startOfLoadingContext();
    module.FirstLoadFlag = 0;
    module.MessageText = defaultMessageText();
    // Copied from MessageText, so the line above must come first; both then start out equal.
    module.DefaultMessageText = module.MessageText;
}

QString firstRunMarkerName() { return QStringLiteral("CorvaneClear.txt"); }

QByteArray firstRunMarkerText(const QDateTime& when)
{
    return (QStringLiteral("Corvane first loaded ") + dateText(when) + QLatin1Char(' ') + timeText(when)).toLatin1() + "\r\n";
}

FirstRunCheck ensureFirstRunMarker(const Clock& clock)
{
    const QString name = firstRunMarkerName();
    const QFileInfo marker(name);
    // exists() follows a link and is false when its target is gone; isSymLink() makes such a link
    // count as a marker too, so it is left alone.
    if (marker.exists() || marker.isSymLink())
        return {};

    // Written aside and renamed into place, so the marker is either whole or absent;
    // unbuffered, so a write that a full disk refuses is seen before the rename.
    QSaveFile file(name);
    const QByteArray text = firstRunMarkerText(clock.now());
    // Cleared once the text is built, so that no earlier value is taken for the cause. If it is
    // still 0 after a failure, saveFileError uses Qt's own error text.
    errno = 0;
    // Each step runs only if the one before succeeded, so a short write never reaches commit() and
    // no partial marker is put in place.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(text) == text.size() && file.commit();
    FirstRunCheck check{true, std::nullopt};
    if (!written) {
        // Taken before cancelWriting(), which could change errno or the file's error text.
        check.markerFailure = saveFileError(file, errno, QStringLiteral("create"));
        file.cancelWriting();
    }
    return check;
}

QString welcomeText()
{
    // Pieces joined with + form one paragraph; a comma in place of a + would split it and add a
    // break.
    const QStringList paragraphs = {
        QStringLiteral("WELCOME!"),
        QStringLiteral("Orbel Corvane has now been loaded and it detects that this is the first time that you have run it on this computer."),
        QStringLiteral("If you cannot see all the Corvane screen, your display may be set")
            + QStringLiteral(" to 640 x 480 pixels. For optimum viewing, set it to")
            + QStringLiteral(" 800 x 600 pixels through the PC's My Computer/Control Panel/Display/Settings option."),
        QStringLiteral("For all other information read the Orbel Corvane text published in Orbel xxx 2008.")
            + QStringLiteral(" This message will not be shown again."),
    };
    return paragraphs.join(kParagraphBreak);
}

QString loadFailureText(const QString& errorContext)
{
    const QStringList paragraphs = {
        QStringLiteral("A non-recoverable error has occurred during program loading and involves the following Corvane-generated statement:"),
        errorContext,
        QStringLiteral("Please check that all the Corvane files are in the same folder (directory) as the program you are now trying to run. The folder must be on the Hard Drive."),
        QStringLiteral("If the data is corrupted re-copy the file of the same name from your original disk or FTP download."),
        QStringLiteral("If you cannot resolve the problem please advise Orrin Vaskel of the details via the Orbel Editorial Office (not via the Gabblehall)."),
        QStringLiteral("The loading has been aborted and you will be returned to the previous screen."),
    };
    return paragraphs.join(kParagraphBreak);
}

QString shownInBox(const QString& text)
{
    QString shown = text;
    // Each carriage return becomes one line feed, so a paragraph break shows as a blank line. A CR
    // LF pair would turn into two line feeds.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QStringList unitListItems()
{
    // "All Units" takes index 0, so each unit's index in the list equals its number: index 7 is
    // unit 7.
    QStringList items{QStringLiteral("All Units")};
    // The number takes a blank where a sign would stand: "Unit " + " 7".
    for (int unit = 1; unit <= 15; ++unit)
        items << QStringLiteral("Unit ") + QLatin1Char(' ') + numberText(unit);
    return items;
}

} // namespace corvane
