#pragma once
// Makers for the windows' controls: each is placed in twips, named with its control
// name ("Label1(17)"), and given its caption, colour, font, alignment and tooltip.
#include <QColor>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace corvane {

class CaptionButton;

namespace Colour {
inline const QColor Cyan{0, 255, 255};
inline const QColor Yellow{255, 255, 0};
inline const QColor Green{0, 255, 0};
inline const QColor Red{255, 0, 0};
inline const QColor LightGrey{192, 192, 192};
inline const QColor Navy{0, 0, 128};
} // namespace Colour

struct Place {
    double left, top, width, height; // twips
};

struct LabelStyle {
    QColor background;            // invalid: the button face
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    QString tooltip;
};

// "Label1" and 17 give "Label1(17)".
QString indexedName(const QString& name, int index);

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, Place place, const LabelStyle& style = {});
CaptionButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QColor& colour, Place place,
                          const QString& tooltip = {});
QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& text, Place place, const QString& tooltip = {});
QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& text, Place place, const QString& tooltip = {});
QLineEdit* makeTextBox(QWidget* parent, const QString& name, const QString& text, Place place, const QString& tooltip = {});
// A borderless container with no visible caption that groups option buttons.
QWidget* makeFrame(QWidget* parent, const QString& name, Place place, const QColor& background = {});

// Label colours after creation: back colour and text colour.
void setLabelColours(QLabel* label, const QColor& background, const QColor& text);

} // namespace corvane
