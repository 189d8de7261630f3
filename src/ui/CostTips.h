#pragma once
// The tooltips of the recall window's cost legend and total after a pass: the figures of
// the pass's days and units as the energy report counts them (report/CostTipText). The
// report reads the days again on a thread of its own, so the window thread waits for
// nothing; the tips come when it is done, unless another pass has begun meanwhile.
#include "report/CircuitNames.h"
#include "report/EnergyReport.h"
#include "ui/RecallExport.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class QThread;

namespace corvane {

class RecallWindow;

class CostTips : public QObject {
    Q_OBJECT
public:
    // folder: where the passes read their logs.
    CostTips(RecallWindow& window, QString folder, QObject* parent = nullptr);
    // A report in hand is stopped and waited for.
    ~CostTips() override;

    void setCircuitNames(CircuitNames circuits) { m_circuits = std::move(circuits); }

    // A pass has begun: the tips go back to the circuit names, and figures of an earlier
    // pass still being counted are dropped.
    void passStarted(const RecallPassRequest& request);
    // The pass has shown its totals: its figures are counted and shown when done.
    void totalsShown();
    // A report is being counted.
    bool counting() const { return m_worker != nullptr; }

signals:
    // The tips of a pass have been set.
    void tipsShown();

private:
    void startReport();
    void showTips(const ReportResult& result);

    RecallWindow& m_window;
    QString m_folder;
    CircuitNames m_circuits;
    std::optional<RecallPassRequest> m_pass;
    std::optional<ReportRequest> m_waiting; // to count once the report in hand has ended
    QThread* m_worker = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop; // of the report in hand
    std::uint64_t m_passes = 0;                // passes begun, so a late report knows it is stale
    ReportResult m_result;                     // written by m_worker, read once it has finished
};

} // namespace corvane
