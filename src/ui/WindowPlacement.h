#pragma once
// Where the program's windows stand on a desktop. A window manager frames a window only once
// it is shown, and only then is the size of its title bar and border known; so a placement is
// made when the window is shown and made again as the frame becomes known, until the whole
// frame stands where it should.
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace corvane {

// The frame's place when it fills the work area: the whole area (never more).
QRect fillingFrame(const QRect& workArea);
// The frame's place when it is centred in the work area; a frame larger than the area keeps
// its top left corner inside it, so the title bar can always be reached.
QRect centredFrame(const QSize& frameSize, const QRect& workArea);

// Places window so that its frame fills the work area of its screen, with a size the user
// cannot drag. Window managers do not keep a window maximised once it cannot be resized
// (openbox puts it back where it was shown, at the full size, half off the screen), so the
// window is not maximised but laid over the work area, as a maximised window would be; and it
// follows the work area when that changes (a panel appears, the screen changes size).
void fillWorkAreaFixed(QWidget* window);

// Places window so that its frame is centred in the work area of its screen.
void centreInWorkArea(QWidget* window);

} // namespace corvane
