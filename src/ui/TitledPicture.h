#pragma once
// A saved picture with its title in a band above it: the heading, then the legend's units,
// each a swatch of its colour and its text, as many to a line as fit.
#include "report/PictureTitle.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>

namespace corvane {

struct TitleStyle {
    QFont font;
    QColor background;
    QColor text;
    std::function<QColor(int unit)> unitColour;
};

// The picture under its title, at the picture's pixel density.
QImage titledPicture(const QImage& picture, const PictureTitle& title, const TitleStyle& style);

} // namespace corvane
