#include "ui/Controls.h"

#include "ui/CaptionButton.h"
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
    pal.setColor(QPalette::Window, background.isValid() ? background : label->parentWidget()->palette().color(QPalette::Button));
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, Place p, const LabelStyle& style)
{
    auto* label = new QLabel(text, parent);
    place(label, name, p);
    label->setFont(style.bold ? boldFont() : plainFont());
    label->setAlignment(style.align | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    setLabelColours(label, style.background, Qt::black);
    if (!style.tooltip.isEmpty())
        label->setToolTip(style.tooltip);
    return label;
}

CaptionButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QColor& colour, Place p,
                          const QString& tooltip)
{
    auto* button = new CaptionButton(text, colour, parent);
    place(button, name, p);
    button->setFont(boldFont());
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    return button;
}

QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& text, Place p, const QString& tooltip)
{
    auto* option = new QRadioButton(text, parent);
    place(option, name, p);
    option->setFont(plainFont());
    // An option button is drawn on its own button face, also inside a coloured frame.
    QPalette pal = option->palette();
    pal.setColor(QPalette::Window, parent->palette().color(QPalette::Button));
    option->setPalette(pal);
    option->setAutoFillBackground(true);
    if (!tooltip.isEmpty())
        option->setToolTip(tooltip);
    return option;
}

QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& text, Place p, const QString& tooltip)
{
    auto* check = new QCheckBox(text, parent);
    place(check, name, p);
    check->setFont(plainFont());
    if (!tooltip.isEmpty())
        check->setToolTip(tooltip);
    return check;
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name, const QString& text, Place p, const QString& tooltip)
{
    auto* box = new QLineEdit(text, parent);
    place(box, name, p);
    box->setFont(plainFont());
    if (!tooltip.isEmpty())
        box->setToolTip(tooltip);
    return box;
}

QWidget* makeFrame(QWidget* parent, const QString& name, Place p, const QColor& background)
{
    auto* frame = new QWidget(parent);
    place(frame, name, p);
    if (background.isValid()) {
        QPalette pal = frame->palette();
        pal.setColor(QPalette::Window, background);
        frame->setPalette(pal);
        frame->setAutoFillBackground(true);
    }
    return frame;
}

} // namespace corvane
