/*
 * Counts a pass's energy report on a worker thread and writes its figures into the window's tips.
 * passStarted() makes older work stale, totalsShown() queues one request, and startReport() runs
 * it; the finished handler, back on this object's thread, shows the result and starts whatever was
 * queued meanwhile. One worker runs at a time, so m_result has one writer.
 */
#include "ui/CostTips.h"

#include "report/CostTipText.h"
#include "ui/RecallWindow.h"

#include <QThread>

namespace corvane {

CostTips::CostTips(RecallWindow& window, QString folder, QObject* parent)
    : QObject(parent), m_window(window), m_folder(std::move(folder))
{
}

CostTips::~CostTips()
{
    if (m_worker) {
        m_stop->store(true);
        m_worker->wait();
        delete m_worker;
    }
}

void CostTips::passStarted(const RecallPassRequest& request)
{
    ++m_passes;
    m_pass = request;
    m_waiting.reset();
    // No flag exists before the first report.
    if (m_stop)
        m_stop->store(true);
    for (int u = 1; u <= 15; ++u)
        m_window.setLegendTip(u, m_circuits.of(u));
    m_window.setTotalTip(QString());
}

void CostTips::totalsShown()
{
    if (!m_pass)
        return;
    // A newer request replaces one still waiting, so just the latest is counted.
    m_waiting = reportRequestOf(*m_pass, m_folder, m_circuits);
    if (!m_worker)
        startReport();
}

void CostTips::startReport()
{
    ReportRequest request = std::move(*m_waiting);
    // A moved-from optional still holds a value; without the reset the finished handler would
    // start again on an emptied request.
    m_waiting.reset();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    request.stop = m_stop;
    const std::uint64_t pass = m_passes;
    // The thread works on its copy alone and leaves its one result where this object
    // takes it once the thread has finished.
    m_worker = QThread::create([this, request = std::move(request)] { m_result = energyReport(request); });
    connect(m_worker, &QThread::finished, this, [this, pass] {
        m_worker->deleteLater();
        m_worker = nullptr;
        const bool current = pass == m_passes && !m_stop->load();
        ReportResult result = std::move(m_result);
        m_result = {};
        if (current)
            showTips(result);
        if (m_waiting)
            startReport();
    });
    m_worker->start();
}

void CostTips::showTips(const ReportResult& result)
{
    const QString currency = m_window.currencyText();
    for (const ReportRow& row : result.whole) {
        // Unit 0 carries the total.
        if (row.unit == 0)
            m_window.setTotalTip(totalCostTip(row.energy, currency));
        else
            m_window.setLegendTip(row.unit, unitCostTip(row.unit, row.name, row.energy, currency));
    }
    emit tipsShown();
}

} // namespace corvane
