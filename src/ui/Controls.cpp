/*
 * Builds the windows' controls, each a child of the parent it is given, which then owns it. The
 * makers share one path: construct, then name and position through place(), then set font and
 * tooltip. Colours go in through the palette, and labels, options and coloured frames also turn on
 * background filling so that the colour shows.
 */
#include "ui/Controls.h"

#include "ui/CaptionButton.h"
#include "ui/OneLineLabel.h"
#include "ui/Twips.h"
#include "ui/UiFonts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace corvane {

QString indexedName(const QString& name, int index) { return QStringLiteral("%1(%2)").arg(name).arg(index); }

static void place(QWidget* w, const QString& name, Place p)
{
    w->setObjectName(name);
    w->setGeometry(twipsRect(p.left, p.top, p.width, p.height));
}

void setLabelColours(QLabel* label, const QColor& background, const QColor& text)
{
    QPalette pal = label->palette();
    // An invalid background means the parent's button colour, so the label must have a parent by
    // then. The colour is copied at this moment; a later change of the parent's palette does not
    // reach the label.
    pal.setColor(QPalette::Window, background.isValid() ? background : label->parentWidget()->palette().color(QPalette::Button));
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, Place p, const LabelStyle& style)
{
    auto* label = new OneLineLabel(text, parent);
    place(label, name, p);
    label->setFont(style.bold ? boldFont() : plainFont());
    label->setAlignment(style.align | Qt::AlignTop);
    // Otherwise QLabel guesses the format, and a caption that looks like markup would be shown as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    setLabelColours(label, style.background, Qt::black);
    if (!style.tooltip.isEmpty())
        label->setToolTip(style.tooltip);
    return label;
}

// A control with a caption or text: placed, named, in the plain font, with its tooltip.
template <typename Control, typename... Extra>
static Control* makeCaptioned(QWidget* parent, const QString& name, const QString& text, Place p,
                              const QString& tooltip, Extra&&... extra)
{
    // Extra arguments go between text and parent, so CaptionButton gets (text, colour, parent),
    // while the controls without extras get (text, parent).
    auto* control = new Control(text, std::forward<Extra>(extra)..., parent);
    place(control, name, p);
    control->setFont(plainFont());
    if (!tooltip.isEmpty())
        control->setToolTip(tooltip);
    return control;
}

CaptionButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QColor& colour, Place p,
                          const QString& tooltip)
{
    auto* button = makeCaptioned<CaptionButton>(parent, name, text, p, tooltip, colour);
    // Replaces the plain font that makeCaptioned has just set.
    button->setFont(boldFont());
    return button;
}

QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& text, Place p, const QString& tooltip)
{
    auto* option = makeCaptioned<QRadioButton>(parent, name, text, p, tooltip);
    // An option button is drawn on its own button face, also inside a coloured frame.
    QPalette pal = option->palette();
    // Taken from the parent's Button role, not its Window role, which makeFrame sets to the
    // frame's colour.
    pal.setColor(QPalette::Window, parent->palette().color(QPalette::Button));
    option->setPalette(pal);
    option->setAutoFillBackground(true);
    return option;
}

QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& text, Place p, const QString& tooltip)
{
    return makeCaptioned<QCheckBox>(parent, name, text, p, tooltip);
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name, const QString& text, Place p, const QString& tooltip)
{
    return makeCaptioned<QLineEdit>(parent, name, text, p, tooltip);
}

QWidget* makeFrame(QWidget* parent, const QString& name, Place p, const QColor& background)
{
    auto* frame = new QWidget(parent);
    place(frame, name, p);
    // Without a valid colour the frame is left unfilled, and what lies behind it shows through.
    if (background.isValid()) {
        QPalette pal = frame->palette();
        pal.setColor(QPalette::Window, background);
        frame->setPalette(pal);
        frame->setAutoFillBackground(true);
    }
    return frame;
}

} // namespace corvane
