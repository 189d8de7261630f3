#include "ui/UiFonts.h"

#include <QApplication>
#include <QStyleFactory>

namespace corvane {

static QFont face(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize); // pixels, so layouts hold whatever the screen's DPI
    font.setBold(bold);
    return font;
}

QFont plainFont() { return face(11, false); }
QFont boldFont() { return face(13, true); }
QFont largeFont() { return face(13, false); }

void applyApplicationLook()
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setFont(plainFont());
}

} // namespace corvane
