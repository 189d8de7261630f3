#include "ui/MessageWindow.h"

#include "core/CorvaneModule.h"
#include "core/ErrorReport.h"
#include "ui/CaptionButton.h"
#include "ui/Controls.h"
#include "ui/LabelFit.h"
#include "ui/Twips.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace corvane {

namespace {

constexpr Place kShape1{240, 120, 3255, 1455};
constexpr Place kShape2{240, 1680, 3255, 2775};
constexpr double kWidthTwips = 4680;
constexpr double kHeightTwips = 4590;

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, Place place, bool heading = false)
{
    LabelStyle style;
    style.align = Qt::AlignHCenter;
    QLabel* label = makeLabel(parent, QString::fromLatin1(name), text, place, style);
    // The two headings are set larger than the rest, but not in bold.
    if (heading)
        label->setFont(largeFont());
    label->setWordWrap(true);
    return label;
}

QRect frameRect(Place p)
{
    // The 2-px pen is drawn inside the shape's place.
    return twipsRect(p.left, p.top, p.width, p.height).adjusted(1, 1, -1, -1);
}

} // namespace

CorvaneShowError::CorvaneShowError(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CorvaneShowError"));
    setWindowTitle(QStringLiteral("Corvane Error Message"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false); // an open report never keeps the program alive
    // The whole layout is inside this size: the lower frame reaches 4455 twips down, so
    // the window system's title bar and border go around it rather than into it.
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));

    addLabel(this, "Label4", QStringLiteral("SYSTEM MESSAGE"), {480, 240, 2775, 255}, true);
    m_description = addLabel(this, "Label2", QStringLiteral("Label2"), {480, 480, 2775, 495});
    m_number = addLabel(this, "Label3", QStringLiteral("Label3"), {480, 960, 2775, 495});
    addLabel(this, "Label5", QStringLiteral("CORVANE MESSAGE"), {480, 1800, 2775, 255}, true);
    m_context = addLabel(this, "Label7", QString(), {360, 2160, 3015, 855});
    m_explanation = addLabel(this, "Label1", QStringLiteral("Label1"), {480, 3120, 2775, 1200});
    addLabel(this, "Label6", QStringLiteral("Click OK to continue"), {3720, 960, 855, 495});
    m_ok = makeButton(this, QStringLiteral("Exit"), QStringLiteral("OK"), Colour::Green, {3840, 240, 615, 495});
    m_ok->setFont(plainFont()); // the window's own font: unlike the main window's buttons, not bold
    connect(m_ok, &QPushButton::clicked, this, &QWidget::hide);

    // Placed in the centre of the screen's work area when it is created, frame and all.
    centreInWorkArea(this);
}

void CorvaneShowError::WaitResponse(CorvaneModule& module, const RuntimeError& error)
{
    ErrorCaptions captions = takeErrorReport(module, error);
    // Label2's box holds two short lines: what does not fit there goes on, whole, at the start
    // of the explanation, where there is room, rather than being cut off.
    const auto [head, rest] = splitToFit(captions.description, plainFont(), m_description->contentsRect().size());
    if (!head.isEmpty() && !rest.isEmpty()) {
        captions.description = head;
        const bool ended = rest.endsWith(QLatin1Char('.')) || rest.endsWith(QLatin1Char('!'));
        captions.explanation = rest + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + captions.explanation;
    }
    const std::pair<QLabel*, QString> texts[] = {{m_description, captions.description},
                                                 {m_number, captions.number},
                                                 {m_context, captions.context},
                                                 {m_explanation, captions.explanation}};
    for (const auto& [label, text] : texts) {
        label->setFont(plainFont()); // a long text of the last report may have made it smaller
        setFittedText(label, text);
    }
}

void CorvaneShowError::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Colour::Red, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frameRect(kShape1), 8, 8);
    painter.drawRoundedRect(frameRect(kShape2), 8, 8);
}

void CorvaneShowError::closeEvent(QCloseEvent* event)
{
    // Deletion follows later from the event loop; a report made before then must not
    // find this window any more.
    event->accept();
    emit closed();
}

MessageWindowReporter::MessageWindowReporter(CorvaneModule& module, std::function<void()> beep, QWidget* owner)
    : m_module(module), m_beep(std::move(beep)), m_owner(owner)
{
}

MessageWindowReporter::~MessageWindowReporter() { delete m_window.data(); }

void MessageWindowReporter::report(const RuntimeError& error)
{
    if (!m_window) {
        m_window = new CorvaneShowError(m_owner);
        CorvaneShowError* made = m_window;
        connect(made, &CorvaneShowError::closed, this, [this, made] {
            if (m_window == made)
                m_window = nullptr;
        });
    }
    ++m_reportCount;
    CorvaneShowError* window = m_window;
    window->show();
    window->raise();
    if (m_beep)
        m_beep();
    window->WaitResponse(m_module, error);
    emit shown(window);
}

void MessageWindowReporter::withdraw(int count)
{
    if (m_window && count == m_reportCount)
        m_window->hide();
}

} // namespace corvane
